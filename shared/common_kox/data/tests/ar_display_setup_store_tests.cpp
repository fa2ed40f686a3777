#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace fs = std::filesystem;
using common_kox::data::ArDisplaySetupState;
using common_kox::data::RiRididDisplaySetup;

namespace {

TEST(DisplaySetupStore, opens_the_shared_file_of_the_storage_folder) {
  test_support::TempFolder temp;
  const auto config = temp.path() / "config";
  test_support::ScopedEnv config_home("XDG_CONFIG_HOME", config.string());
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
}

}  // namespace
