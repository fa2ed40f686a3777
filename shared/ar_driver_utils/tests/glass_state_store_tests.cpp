#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/temp_folder.h"

namespace fs = std::filesystem;
using ar_driver_utils::data::glass_state_resource_name;
using ar_driver_utils::data::GlassStatePersistent;
using ar_driver_utils::data::load_glass_state;

namespace {

class GlassStateStore : public ::testing::Test {
 protected:
  std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  test_support::TempFolder temp_;
  const fs::path dir_ = temp_.path() / "storage";  // made by the store
};

TEST_F(GlassStateStore, first_connection_writes_the_default_state_for_the_name) {
  auto state = load_glass_state("Rokid Max", dir_);
  EXPECT_EQ(state.get(), GlassStatePersistent::default_for("Rokid Max"));
  const auto text = read(dir_ / "glasses_state_Rokid_Max.json");
  EXPECT_EQ(text.rfind("{\n  \"name\": \"Rokid Max\",\n  \"pause_3dof\": false,\n", 0), 0u);
  EXPECT_EQ(text.back(), '}');
}

TEST_F(GlassStateStore, a_file_without_a_name_gets_the_glasses_name) {
  const auto file = dir_ / "glasses_state_Rokid_Max.json";
  const std::string required =
      R"("pause_3dof":true,"yaw_sensitivity":2,"invert_yaw":false,"pitch_sensitivity":1,)"
      R"("invert_pitch":false,"roll_sensitivity":1,"invert_roll":false,)"
      R"("glasses_sensitivity":1,"six_dof_sensitivity":5,"pause_6dof":false)";
  write(file, "{" + required + "}");
  auto state = load_glass_state("Rokid Max", dir_);
  EXPECT_EQ(state.get().name, "Rokid Max");
  EXPECT_TRUE(state.get().pause_3dof);
  EXPECT_EQ(state.get().yaw_sensitivity, 2.0f);
  EXPECT_NE(read(file).find("\"name\": \"Rokid Max\""), std::string::npos);

  // A different stored name is left as it is.
  write(file, R"({"name":"Other",)" + required + "}");
  EXPECT_EQ(load_glass_state("Rokid Max", dir_).get().name, "Other");
  EXPECT_EQ(read(file), R"({"name":"Other",)" + required + "}");
}

TEST_F(GlassStateStore, an_unreadable_file_is_kept_aside_and_replaced_by_the_default) {
  const auto file = dir_ / "glasses_state_Rokid_Max.json";
  write(file, R"({"name":"Rokid Max"})");
  ::test_support::capture_stdout();
  auto state = load_glass_state("Rokid Max", dir_);
  const auto out = ::test_support::captured_stdout();
  EXPECT_NE(out.find("Failed to load persistent data: missing field `pause_3dof`"),
            std::string::npos);
  EXPECT_EQ(state.get(), GlassStatePersistent::default_for("Rokid Max"));
  EXPECT_EQ(read(fs::path(file.string() + ".bad")), R"({"name":"Rokid Max"})");
}

TEST_F(GlassStateStore, a_folder_at_the_path_leaves_the_defaults_in_memory_when_glasses_connect) {
  const auto file = dir_ / "glasses_state_Rokid_Max.json";
  fs::create_directories(file);
  auto state = load_glass_state("Rokid Max", dir_);
  EXPECT_EQ(state.get(), GlassStatePersistent::default_for("Rokid Max"));
  EXPECT_FALSE(state.persist());
  EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(GlassStateStore, names_that_could_leave_the_folder_stay_inside) {
  for (const std::string& name :
       {std::string("../../evil"), std::string("a/b"), std::string(".."), std::string(400, 'x')}) {
    auto state = load_glass_state(name, dir_);
    EXPECT_EQ(state.get().name, name);
    const auto path = fs::weakly_canonical(state.storage().path);
    EXPECT_EQ(path.parent_path(), fs::weakly_canonical(dir_)) << name;
    EXPECT_LE(path.filename().string().size(), 255u);
  }
  EXPECT_EQ(glass_state_resource_name(std::string(400, 'x')),
            glass_state_resource_name(std::string(400, 'x')));
  EXPECT_NE(glass_state_resource_name(std::string(400, 'x')),
            glass_state_resource_name(std::string(401, 'x')));
}

}  // namespace
