#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shared/common_kox/data/ar_display_setup.h"

namespace fs = std::filesystem;
using common_kox::data::ArDisplaySetupState;
using common_kox::data::RiRididDisplaySetup;

namespace {

TEST(DisplaySetupStore, OpensTheSharedFileOfTheStorageFolder) {
  const auto config = fs::temp_directory_path() / ("orvelxr-setups-" + std::to_string(::getpid()));
  fs::remove_all(config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const auto file = config / "orvel_xr" / "storage" / "ar_space_display_setups.json";

  auto store = RiRididDisplaySetup::load_persistent();
  EXPECT_TRUE(store.get().setups.empty());
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  EXPECT_EQ(text.str(), "{\n  \"setups\": {}\n}");

  // Another program saved a setup meanwhile: saving ours keeps it.
  std::ofstream(file) << R"({"setups":{"theirs":[]}})";
  ASSERT_TRUE(store.reload_and_update(
      [](RiRididDisplaySetup& s) { s.insert_setup("ours", {ArDisplaySetupState{}}); }));
  auto again = RiRididDisplaySetup::load_persistent();
  EXPECT_EQ(again.get().setups.size(), 2u);
  EXPECT_EQ(again.get().setups.count("theirs"), 1u);
  fs::remove_all(config);
}

}  // namespace
