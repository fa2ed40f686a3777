#include "native_core/api/services/ar_space_display_setup.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "native_core/api/services/tests/service_test_support.h"
#include "shared/common_kox/json/json.h"
#include "shared/test_support/scoped_env.h"

namespace native_core::api::services {
namespace {

namespace fs = std::filesystem;
namespace data = common_kox::data;

data::ArDisplaySetupState screen(std::uint32_t id, std::string name) {
  data::ArDisplaySetupState state;
  state.rendering_window.id = id;
  state.rendering_window.name = std::move(name);
  state.curvature = 0.25f;
  return state;
}

class DisplaySetupManagerTest : public ::testing::Test {
 protected:
  fs::path file() const {
    return folder_.path() / "orvel_xr" / "storage" / "ar_space_display_setups.json";
  }
  std::string file_text() const {
    std::stringstream text;
    text << std::ifstream(file()).rdbuf();
    return text.str();
  }
  void write_file(const data::RiRididDisplaySetup& setups) {
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << common_kox::json::to_json(setups, common_kox::json::Style::Pretty);
  }
  // What the renderer's settings window does when it saves a setup.
  static void renderer_saves(const std::string& name, std::vector<data::ArDisplaySetupState> s) {
    auto store = data::RiRididDisplaySetup::load_persistent();
    ASSERT_TRUE(store.reload_and_update(
        [&](data::RiRididDisplaySetup& value) { value.insert_setup(name, s); }));
  }

  testing::TempFolder folder_;
  test_support::ScopedEnv config_{"XDG_CONFIG_HOME", folder_.path().string()};
};

TEST_F(DisplaySetupManagerTest, first_load_creates_the_empty_store) {
  auto manager = RiRididDisplaySetupManager::load();
  EXPECT_TRUE(manager.get_all_setups().empty());
  EXPECT_EQ(file_text(), "{\n  \"setups\": {}\n}");
}

TEST_F(DisplaySetupManagerTest, an_unreadable_file_gives_no_setups_and_is_kept_aside) {
  fs::create_directories(file().parent_path());
  std::ofstream(file()) << "{not json";
  auto manager = RiRididDisplaySetupManager::load();
  EXPECT_TRUE(manager.get_all_setups().empty());
  EXPECT_EQ(file_text(), "{\n  \"setups\": {}\n}");
  std::stringstream kept;
  kept << std::ifstream(file().string() + ".bad").rdbuf();
  EXPECT_EQ(kept.str(), "{not json");
}

TEST_F(DisplaySetupManagerTest, screens_come_in_file_order_and_names_are_case_sensitive) {
  data::RiRididDisplaySetup saved;
  saved.insert_setup("Desk", {screen(3, "c"), screen(1, "a"), screen(2, "b")});
  saved.insert_setup("desk", {screen(9, "z")});
  write_file(saved);
  auto manager = RiRididDisplaySetupManager::load();
  EXPECT_EQ(manager.get_all_setups(), saved.setups);
  const auto windows = manager.get_rendering_windows("Desk");
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].name, "c");
  EXPECT_EQ(windows[1].name, "a");
  EXPECT_EQ(windows[2].name, "b");
  EXPECT_TRUE(manager.get_rendering_windows("DESK").empty());

  ASSERT_TRUE(manager.remove_setup("desk"));
  EXPECT_EQ(manager.get_all_setups().count("Desk"), 1u);
  EXPECT_EQ(manager.get_all_setups().count("desk"), 0u);
}

TEST_F(DisplaySetupManagerTest, removing_keeps_what_the_renderer_saved_meanwhile) {
  data::RiRididDisplaySetup saved;
  saved.insert_setup("old", {screen(1, "a")});
  write_file(saved);
  auto manager = RiRididDisplaySetupManager::load();
  renderer_saves("new", {screen(2, "b")});

  ASSERT_TRUE(manager.remove_setup("old"));
  auto reread = RiRididDisplaySetupManager::load();
  EXPECT_EQ(reread.get_all_setups().count("old"), 0u);
  ASSERT_EQ(reread.get_all_setups().count("new"), 1u);
  EXPECT_EQ(manager.get_all_setups(), reread.get_all_setups());
}

TEST_F(DisplaySetupManagerTest, removals_racing_a_saving_renderer_lose_none_of_its_setups) {
  data::RiRididDisplaySetup saved;
  for (int i = 0; i < 20; ++i) saved.insert_setup("ui" + std::to_string(i), {screen(1, "a")});
  write_file(saved);
  auto manager = RiRididDisplaySetupManager::load();
  std::jthread renderer([] {
    for (int i = 0; i < 20; ++i) renderer_saves("renderer" + std::to_string(i), {screen(2, "b")});
  });
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(manager.remove_setup("ui" + std::to_string(i)));
  renderer.join();

  const auto setups = RiRididDisplaySetupManager::load().get_all_setups();
  EXPECT_EQ(setups.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(setups.count("renderer" + std::to_string(i)), 1u) << i;
    EXPECT_EQ(setups.count("ui" + std::to_string(i)), 0u) << i;
  }
}

TEST_F(DisplaySetupManagerTest, removing_an_unknown_name_rewrites_the_file_unchanged) {
  data::RiRididDisplaySetup saved;
  saved.insert_setup("kept", {screen(1, "a")});
  write_file(saved);
  const auto before = file_text();
  auto manager = RiRididDisplaySetupManager::load();
  ASSERT_TRUE(manager.remove_setup("missing"));
  EXPECT_EQ(file_text(), before);
}

TEST_F(DisplaySetupManagerTest, each_manager_keeps_its_own_copy_until_it_writes) {
  data::RiRididDisplaySetup saved;
  saved.insert_setup("a", {screen(1, "a")});
  saved.insert_setup("b", {screen(2, "b")});
  write_file(saved);
  auto first = RiRididDisplaySetupManager::load();
  auto second = RiRididDisplaySetupManager::load();
  ASSERT_TRUE(first.remove_setup("a"));
  EXPECT_EQ(second.get_all_setups().count("a"), 1u);
  EXPECT_EQ(RiRididDisplaySetupManager::load().get_all_setups().count("a"), 0u);
  // The second one's removal starts from the file, so it does not bring "a" back.
  ASSERT_TRUE(second.remove_setup("b"));
  EXPECT_TRUE(RiRididDisplaySetupManager::load().get_all_setups().empty());
}

TEST_F(DisplaySetupManagerTest, a_failed_write_is_reported) {
  auto manager = RiRididDisplaySetupManager::load();
  fs::remove(file());
  fs::create_directory(file());  // nothing can be written in its place now
  auto removed = manager.remove_setup("any");
  ASSERT_FALSE(removed);
  EXPECT_FALSE(removed.error().text.empty());
}

}  // namespace
}  // namespace native_core::api::services
