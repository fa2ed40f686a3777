#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "shared/common_kox/json/json.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/immersive_scene.h"

namespace fs = std::filesystem;
namespace json = common_kox::json;
using common_kox::data::Placement;
using xr_stage::data::ImmersiveScenePersistent;
using xr_stage::data::SceneMap;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

class ImmersiveSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    fs::remove_all(dir_);
  }

  fs::path file() const { return dir_ / "immersive_scene.json"; }
  ImmersiveScenePersistent open() {
    return {persistent_store::init_persistent(dir_, xr_stage::data::kImmersiveSceneResourceName,
                                              SceneMap{})};
  }

  test_support::TempFolder temp_;
  fs::path dir_;
};

constexpr std::string_view kTwoAssets = R"({
  "forest": {
    "translation": [
      0.0,
      0.0,
      0.0
    ],
    "rotation": [
      0.0,
      0.0,
      0.0,
      1.0
    ],
    "scale": [
      10.0,
      10.0,
      10.0
    ]
  },
  "sky": {
    "translation": [
      0.0,
      0.0,
      0.0
    ],
    "rotation": [
      0.0,
      0.0,
      0.0,
      1.0
    ],
    "scale": [
      -1.0,
      1.0,
      1.0
    ]
  }
})";

TEST_F(ImmersiveSceneTest, first_start_stores_the_built_in_placements_and_the_second_reads_them) {
  {
    auto scene = open();
    EXPECT_EQ(read_file(file()), "{}");
    EXPECT_EQ(scene.transform_or_insert("forest"), xr_stage::data::scene_asset_placement());
    EXPECT_EQ(scene.transform_or_insert_with("sky", xr_stage::data::environment_image_placement()),
              xr_stage::data::environment_image_placement());
    EXPECT_EQ(read_file(file()), kTwoAssets);
  }
  const auto written = fs::last_write_time(file());
  auto scene = open();
  EXPECT_EQ(scene.transform_or_insert("forest").scale, glm::vec3(10.0f));
  EXPECT_EQ(scene.transform_or_insert("sky").scale, glm::vec3(-1.0f, 1.0f, 1.0f));
  EXPECT_EQ(read_file(file()), kTwoAssets);
  EXPECT_EQ(fs::last_write_time(file()), written);
}

TEST_F(ImmersiveSceneTest, stored_placement_replaces_the_entry_and_is_saved) {
  auto scene = open();
  Placement moved;
  moved.translation = {1.0f, 2.0f, -3.5f};
  moved.rotation = glm::quat(0.70710677f, 0.0f, 0.70710677f, 0.0f);
  ASSERT_TRUE(scene.store_transform("forest", xr_stage::data::scene_asset_placement()));
  ASSERT_TRUE(scene.store_transform("forest", moved));
  EXPECT_EQ(scene.transform_or_insert("forest"), moved);
  auto reopened = open();
  EXPECT_EQ(reopened.persistent.get().size(), 1u);
  EXPECT_EQ(reopened.transform_or_insert("forest"), moved);
}

TEST_F(ImmersiveSceneTest, non_finite_placement_is_refused_and_changes_nothing) {
  auto scene = open();
  ASSERT_TRUE(scene.store_transform("forest", xr_stage::data::scene_asset_placement()));
  const auto before = read_file(file());
  Placement bad;
  bad.translation.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(scene.store_transform("forest", bad));
  bad = Placement{};
  bad.scale.y = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(scene.store_transform("lake", bad));
  EXPECT_EQ(scene.transform_or_insert("forest"), xr_stage::data::scene_asset_placement());
  EXPECT_FALSE(scene.persistent.get().contains("lake"));
  EXPECT_EQ(read_file(file()), before);
}

TEST_F(ImmersiveSceneTest, file_reading_rules) {
  struct Case {
    const char* text;
    const char* error;  // empty: reads
  };
  const Case cases[] = {
      {R"({"a":{"translation":[1.0,2.0,3.0]}})", ""},
      {R"({"a":{}})", ""},
      {R"({"a":{"scale":[2,2,2]},"a":{"scale":[3,3,3]}})", ""},
      {R"({"a":{"translation":[1.0,2.0,3.0],"colour":"red"}})", ""},
      {R"({"a":[1,2,3]})", "invalid type: integer `1`, expected a tuple of size 3"},
      {R"({"a":5})", "invalid type: integer `5`, expected struct Placement"},
      {R"({"a":{"scale":[1,1,1],"scale":[1,1,1]}})", "duplicate field `scale`"},
      {R"({"a":{"rotation":[0,0,1]}})", "invalid length 3, expected a tuple of size 4"},
      {"[]", "invalid type: sequence, expected a map"},
  };
  for (const auto& c : cases) {
    auto read = json::from_json<SceneMap>(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(read) << c.text << ": " << read.error().text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text.rfind(c.error, 0), 0u) << c.text << ": " << read.error().text;
    }
  }
  auto partial = json::from_json<SceneMap>(R"({"a":{"translation":[1.0,2.0,3.0]}})");
  ASSERT_TRUE(partial);
  Placement expected;
  expected.translation = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(partial->at("a"), expected);
  auto repeated = json::from_json<SceneMap>(R"({"a":{"scale":[2,2,2]},"a":{"scale":[3,3,3]}})");
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->at("a").scale, glm::vec3(3.0f));
}

TEST_F(ImmersiveSceneTest, unreadable_scene_file_gives_the_empty_map_again) {
  write_file(file(), R"({"forest":{"scale":"big"}})");
  auto scene = open();
  EXPECT_TRUE(scene.persistent.get().empty());
  EXPECT_EQ(read_file(file()), "{}");
  EXPECT_EQ(scene.transform_or_insert("forest"), xr_stage::data::scene_asset_placement());
}

TEST(ImmersiveAssetKind, environment_images_end_in_exr_or_hdr_in_any_letter_case) {
  struct Case {
    const char* path;
    bool image;
  };
  const Case cases[] = {
      {"/assets/sky.exr", true},
      {"sky.EXR", true},
      {"sky.Exr", true},
      {"forest.glb", false},
      {"sky.exr.glb", false},
      {".exr", true},
      {"exr", false},
      {"", false},
      {"/a/studio.hdr", true},
      {"STUDIO.HDR", true},
      {"sky.hdr.gltf", false},
      {"hdr", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xr_stage::data::is_environment_image(c.path), c.image) << c.path;
  }
}

}  // namespace
