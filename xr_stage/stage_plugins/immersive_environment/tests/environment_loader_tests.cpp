#include <filesystem>

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "shared/test_support/temp_folder.h"
#include "xr_stage/stage_plugins/immersive_environment/environment_image.h"
#include "xr_stage/stage_plugins/immersive_environment/gltf_scene.h"
#include "xr_stage/stage_plugins/immersive_environment/tests/environment_fixtures.h"

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

namespace fs = std::filesystem;
using Kind = LoadError::Kind;
using Rgba = std::array<std::uint8_t, 4>;

Rgba pixel(const engine::render::Image& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t(y) * image.width + x) * 4;
  return {image.data[at], image.data[at + 1], image.data[at + 2], image.data[at + 3]};
}

TEST(EnvironmentImage, exr_and_hdr_in_either_name_case_decode_to_display_bytes) {
  test_support::TempFolder temp;
  // Linear 1, 0.5 and 0, and an overbright value that clamps: sRGB-encoded on the way.
  const std::vector<float> rgb = {1.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.2140f, 4.0f, 0.0f, 0.0f};
  const std::pair<const char*, bool (*)(const fs::path&, int, int, const std::vector<float>&)>
      cases[] = {{"a.exr", testing::write_exr},
                 {"b.EXR", testing::write_exr},
                 {"c.hdr", testing::write_hdr},
                 {"d.Hdr", testing::write_hdr}};
  for (const auto& [name, write] : cases) {
    const fs::path file = temp.path() / name;
    ASSERT_TRUE(write(file, 3, 1, rgb)) << name;
    const auto image = load_environment_image(file);
    ASSERT_TRUE(image) << name << ": " << image.error().text;
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 1u);
    const Rgba first = pixel(*image, 0, 0);
    const Rgba second = pixel(*image, 1, 0);
    EXPECT_EQ(pixel(*image, 2, 0), (Rgba{255, 0, 0, 255})) << name;
    // Radiance keeps 8-bit mantissas, so a step either way is allowed.
    EXPECT_EQ(first[0], 255) << name;
    EXPECT_NEAR(first[1], 188, 2) << name;
    EXPECT_EQ(first[2], 0) << name;
    EXPECT_EQ(second[0], 255) << name;
    EXPECT_NEAR(second[2], 128, 2) << name;
    EXPECT_EQ(second[3], 255) << name;
  }
}

TEST(EnvironmentImage, missing_malformed_and_oversized_files_are_refused_before_decoding) {
  test_support::TempFolder temp;
  ASSERT_TRUE(testing::write_text(temp.path() / "junk.exr", "not an image at all"));
  ASSERT_TRUE(testing::write_text(temp.path() / "junk.hdr", "#?RADIANCE\nnonsense"));
  ASSERT_TRUE(
      testing::write_exr(temp.path() / "big.exr", 64, 32, testing::direction_panorama(64, 32)));
  ASSERT_TRUE(
      testing::write_hdr(temp.path() / "big.hdr", 64, 32, testing::direction_panorama(64, 32)));
  fs::create_directory(temp.path() / "folder.exr");
  LoadLimits small;
  small.max_environment_pixels = 1000;
  const struct {
    const char* name;
    LoadLimits limits;
    Kind kind;
  } cases[] = {
      {"none.exr", {}, Kind::Unreadable}, {"folder.exr", {}, Kind::Unreadable},
      {"junk.exr", {}, Kind::Malformed},  {"junk.hdr", {}, Kind::Malformed},
      {"big.exr", small, Kind::TooLarge}, {"big.hdr", small, Kind::TooLarge},
  };
  for (const auto& c : cases) {
    const auto image = load_environment_image(temp.path() / c.name, c.limits);
    ASSERT_FALSE(image) << c.name;
    EXPECT_EQ(image.error().kind, c.kind) << c.name << ": " << image.error().text;
  }
}

TEST(EnvironmentImage, not_a_number_and_negative_light_show_black) {
  const std::vector<float> rgb = {std::nanf(""), -1.0f, 0.0f};
  const auto image = hdr_to_display(1, 1, rgb, 3);
  EXPECT_EQ(pixel(image, 0, 0), (Rgba{0, 0, 0, 255}));
}

class GltfSceneTest : public ::testing::Test {
 protected:
  fs::path folder() const { return temp_.path() / "room"; }
  void SetUp() override { fs::create_directories(folder()); }
  test_support::TempFolder temp_;
};

TEST_F(GltfSceneTest, a_glb_and_a_gltf_with_its_buffer_beside_it_load_the_first_scene) {
  const auto room = testing::gltf_room();
  ASSERT_TRUE(testing::write_bytes(folder() / "room.glb", testing::glb_of(room)));
  const auto text = testing::gltf_room("walls.bin");
  ASSERT_TRUE(testing::write_text(folder() / "room.GLTF", text.json));
  ASSERT_TRUE(testing::write_bytes(folder() / "walls.bin", text.bin));
  for (const char* name : {"room.glb", "room.GLTF"}) {
    const auto scene = load_gltf_scene(folder() / name);
    ASSERT_TRUE(scene) << name << ": " << scene.error().text;
    ASSERT_EQ(scene->roots.size(), 1u);
    ASSERT_EQ(scene->primitives.size(), 1u);
    const auto& mesh = scene->primitives[0].mesh;
    EXPECT_EQ(mesh.vertex_count(), 36u);
    EXPECT_EQ(mesh.colors.size(), 36u);
    EXPECT_EQ(mesh.normals.size(), 36u);  // computed, the file has none
    ASSERT_EQ(scene->materials.size(), 1u);
    EXPECT_TRUE(scene->materials[0].unlit);
    EXPECT_TRUE(scene->materials[0].double_sided);
  }
}

TEST_F(GltfSceneTest, file_references_outside_the_assets_folder_are_refused) {
  const auto bin = testing::gltf_room().bin;
  ASSERT_TRUE(testing::write_bytes(temp_.path() / "outside.bin", bin));
  fs::create_directory(folder() / "sub");
  fs::create_symlink(temp_.path() / "outside.bin", folder() / "sub" / "link.bin");
  fs::create_symlink(temp_.path(), folder() / "up");
  const struct {
    const char* uri;
    Kind kind;
  } cases[] = {
      {"../outside.bin", Kind::OutsideFolder},
      {"%2E%2E/outside.bin", Kind::OutsideFolder},
      {"sub/link.bin", Kind::OutsideFolder},
      {"up/outside.bin", Kind::OutsideFolder},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(testing::write_text(folder() / "room.gltf", testing::gltf_room(c.uri).json));
    const auto scene = load_gltf_scene(folder() / "room.gltf");
    ASSERT_FALSE(scene) << c.uri;
    EXPECT_EQ(scene.error().kind, c.kind) << c.uri << ": " << scene.error().text;
  }
  // A file in a subfolder, reached through a step up that stays inside, is still taken.
  ASSERT_TRUE(testing::write_bytes(folder() / "sub" / "walls.bin", bin));
  ASSERT_TRUE(
      testing::write_text(folder() / "room.gltf", testing::gltf_room("sub/../sub/walls.bin").json));
  const auto inside = load_gltf_scene(folder() / "room.gltf");
  EXPECT_TRUE(inside) << inside.error().text;
}

TEST_F(GltfSceneTest, textures_are_read_from_inside_the_folder_only_and_within_their_limit) {
  const auto bin = testing::gltf_room().bin;
  ASSERT_TRUE(testing::write_bytes(folder() / "walls.bin", bin));
  const std::uint8_t pixels[] = {255, 0, 0,   255, 0,   255, 0,   255,
                                 0,   0, 255, 255, 255, 255, 255, 255};
  ASSERT_EQ(stbi_write_png((folder() / "wall.png").c_str(), 2, 2, 4, pixels, 8), 1);
  ASSERT_EQ(stbi_write_png((temp_.path() / "outside.png").c_str(), 2, 2, 4, pixels, 8), 1);
  const auto with_texture = [&](const std::string& uri) {
    std::string json = testing::gltf_room("walls.bin").json;
    json.replace(json.find(R"("materials": [{)"), 15,
                 R"("images": [{"uri": ")" + uri +
                     R"("}], "textures": [{"source": 0, "sampler": 0}],
  "samplers": [{"magFilter": 9728, "wrapS": 33071}],
  "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}, )");
    EXPECT_TRUE(testing::write_text(folder() / "room.gltf", json));
  };
  with_texture("wall.png");
  auto scene = load_gltf_scene(folder() / "room.gltf");
  ASSERT_TRUE(scene) << scene.error().text;
  ASSERT_EQ(scene->textures.size(), 1u);
  EXPECT_EQ(scene->textures[0].width, 2u);
  EXPECT_EQ(scene->textures[0].data[4 + 1], 255);  // the green pixel
  EXPECT_EQ(scene->textures[0].sampler.filter, engine::render::ImageSampler::Filter::Nearest);
  EXPECT_EQ(scene->materials[0].texture, std::optional<std::size_t>(0));

  // Too large a texture is left out (drawn plain), the scene still loads.
  LoadLimits small;
  small.max_texture_pixels = 3;
  scene = load_gltf_scene(folder() / "room.gltf", small);
  ASSERT_TRUE(scene) << scene.error().text;
  EXPECT_TRUE(scene->textures.empty());
  EXPECT_FALSE(scene->materials[0].texture);

  // An image outside the folder is never read: the walls stay plain.
  with_texture("../outside.png");
  scene = load_gltf_scene(folder() / "room.gltf");
  ASSERT_TRUE(scene) << scene.error().text;
  EXPECT_TRUE(scene->textures.empty());
}

TEST_F(GltfSceneTest, sparse_accessors_and_texture_transforms_shape_the_primitive) {
  auto room = testing::gltf_room("walls.bin");
  ASSERT_EQ(room.bin.size(), 864u);
  const auto append = [&](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    room.bin.insert(room.bin.end(), bytes, bytes + size);
  };
  const auto write = [&](std::uint16_t second_target) {
    room.bin.resize(864);
    const std::uint16_t targets[] = {0, second_target};
    const float positions[] = {0.25f, 0.25f, 0.25f, -0.25f, -0.25f, -0.25f};
    const float uv[] = {1.0f, 0.0f};
    append(targets, sizeof targets);      // 864: two element numbers
    append(positions, sizeof positions);  // 868: the two positions that replace them
    append(uv, sizeof uv);                // 892: one coordinate pair over zeros
    ASSERT_TRUE(testing::write_bytes(folder() / "walls.bin", room.bin));
  };
  std::string json = room.json;
  const auto replace = [&](const std::string& from, const std::string& to) {
    ASSERT_NE(json.find(from), std::string::npos) << from;
    json.replace(json.find(from), from.size(), to);
  };
  replace(R"("byteLength": 864})", R"("byteLength": 900})");
  replace(R"({"buffer": 0, "byteOffset": 432, "byteLength": 432}])",
          R"({"buffer": 0, "byteOffset": 432, "byteLength": 432},
             {"buffer": 0, "byteOffset": 864, "byteLength": 4},
             {"buffer": 0, "byteOffset": 868, "byteLength": 24},
             {"buffer": 0, "byteOffset": 892, "byteLength": 8}])");
  replace(R"("max": [0.5, 0.5, 0.5]})",
          R"("max": [0.5, 0.5, 0.5], "sparse": {"count": 2,
             "indices": {"bufferView": 2, "componentType": 5123}, "values": {"bufferView": 3}}},
           {"componentType": 5126, "count": 36, "type": "VEC2", "sparse": {"count": 1,
             "indices": {"bufferView": 2, "componentType": 5123}, "values": {"bufferView": 4}}})");
  // The new accessor comes second, so the colours move to the third.
  replace(R"("COLOR_0": 1})", R"("COLOR_0": 2, "TEXCOORD_0": 1})");
  replace(R"("materials": [{)", R"("materials": [{"pbrMetallicRoughness": {"baseColorTexture":
             {"index": 0, "extensions": {"KHR_texture_transform":
               {"offset": [0.5, 0.25], "rotation": 1.5707963, "scale": [2, 3]}}}}, )");
  ASSERT_TRUE(testing::write_text(folder() / "room.gltf", json));

  write(5);
  auto scene = load_gltf_scene(folder() / "room.gltf");
  ASSERT_TRUE(scene) << scene.error().text;
  ASSERT_EQ(scene->primitives.size(), 1u);
  const auto& mesh = scene->primitives[0].mesh;
  EXPECT_EQ(mesh.positions[0], glm::vec3(0.25f));
  EXPECT_EQ(mesh.positions[5], glm::vec3(-0.25f));
  EXPECT_EQ(mesh.positions[1], glm::vec3(0.5f, -0.5f, 0.5f));  // kept from the buffer view
  ASSERT_EQ(mesh.uvs.size(), 36u);
  // Scaled, turned a quarter, then moved: (1, 0) -> (2, 0) -> (0, 2) -> (0.5, 2.25).
  EXPECT_NEAR(mesh.uvs[0].x, 0.5f, 1e-5f);
  EXPECT_NEAR(mesh.uvs[0].y, 2.25f, 1e-5f);
  EXPECT_NEAR(mesh.uvs[1].x, 0.5f, 1e-5f);  // a zero pair is only moved
  EXPECT_NEAR(mesh.uvs[1].y, 0.25f, 1e-5f);

  // A replaced element the accessor does not have drops the primitive, not the scene.
  write(36);
  scene = load_gltf_scene(folder() / "room.gltf");
  ASSERT_TRUE(scene) << scene.error().text;
  EXPECT_TRUE(scene->primitives.empty());
}

TEST_F(GltfSceneTest, numbers_in_the_file_never_reach_past_a_buffer_or_a_limit) {
  auto room = testing::gltf_room();
  const auto write = [&](std::string json) {
    room.json = std::move(json);
    ASSERT_TRUE(testing::write_bytes(folder() / "room.glb", testing::glb_of(room)));
  };
  const std::string good = room.json;
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string json = good;
    json.replace(json.find(from), from.size(), to);
    return json;
  };
  // An accessor counting past its buffer view: the primitive is skipped, the scene stays.
  write(replaced(R"("count": 36, "type": "VEC3",
                  "min")",
                 R"("count": 100000, "type": "VEC3",
                  "min")"));
  auto scene = load_gltf_scene(folder() / "room.glb");
  ASSERT_TRUE(scene) << scene.error().text;
  EXPECT_TRUE(scene->primitives.empty());
  EXPECT_EQ(scene->nodes.size(), 1u);

  // Offsets and strides near the top of the number range do not wrap around into the buffer.
  for (const char* huge : {R"("bufferView": 0, "byteOffset": 18446744073709551000, )",
                           R"("bufferView": 0, "byteOffset": 4294967296, )"}) {
    write(replaced(R"("bufferView": 0, )", huge));
    scene = load_gltf_scene(folder() / "room.glb");
    ASSERT_TRUE(scene) << scene.error().text;
    EXPECT_TRUE(scene->primitives.empty()) << huge;
  }
  write(replaced(
      R"({"buffer": 0, "byteOffset": 0, "byteLength": 432})",
      R"({"buffer": 0, "byteOffset": 0, "byteLength": 432, "byteStride": 9223372036854775807})"));
  scene = load_gltf_scene(folder() / "room.glb");
  if (scene) {
    EXPECT_TRUE(scene->primitives.empty());
  }

  // Nodes that name each other as children are each taken once.
  write(replaced(R"("nodes": [{"mesh": 0}])",
                 R"("nodes": [{"mesh": 0, "children": [1]}, {"children": [0, 1, 7]}])"));
  scene = load_gltf_scene(folder() / "room.glb");
  ASSERT_TRUE(scene) << scene.error().text;
  EXPECT_EQ(scene->nodes.size(), 2u);

  // Over the vertex budget, or the file size, the whole scene is refused.
  write(good);
  LoadLimits few;
  few.max_vertices = 10;
  scene = load_gltf_scene(folder() / "room.glb", few);
  ASSERT_FALSE(scene);
  EXPECT_EQ(scene.error().kind, Kind::TooLarge);
  LoadLimits tiny;
  tiny.max_file_bytes = 100;
  scene = load_gltf_scene(folder() / "room.glb", tiny);
  ASSERT_FALSE(scene);
  EXPECT_EQ(scene.error().kind, Kind::TooLarge);

  write(replaced(R"("scenes": [{"nodes": [0]}])", R"("scenes": [])"));
  EXPECT_FALSE(load_gltf_scene(folder() / "room.glb"));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::immersive_environment
