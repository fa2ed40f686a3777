#include "xr_stage/controller_ui/widgets/manage_apps_row.h"

#include <gtest/gtest.h>

#include "shared/icon_cache/icon_cache.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/temp_folder.h"

namespace xr_stage::controller_ui::widgets {
namespace {

using Images = engine::assets::Assets<engine::render::Image>;

TEST(ManageAppsRow, placeholder_colours_follow_the_initial) {
  const std::pair<char32_t, std::array<std::uint8_t, 4>> cases[] = {
      {U'A', {143, 136, 196, 255}},
      {U'N', {196, 144, 136, 255}},
      {U'Z', {169, 196, 136, 255}},
      {U'7', {136, 143, 196, 255}},
  };
  for (const auto& [initial, colour] : cases) {
    EXPECT_EQ(initial_tile_colour(initial), colour) << static_cast<std::uint32_t>(initial);
  }
}

TEST(ManageAppsRow, each_icon_path_is_loaded_or_warned_about_once) {
  test_support::TempFolder folder;
  const std::vector<std::uint8_t> rgba(3 * 2 * 4, 90);
  const auto icon = icon_cache::store_icon("/bin/x", folder.path().string(), 3, 2, rgba);
  ASSERT_TRUE(icon);
  engine::ecs::World world;
  world.insert_resource(Images{});
  IconTextures textures;
  test_support::LogCapture logs;
  const auto& first = icon_texture(world, textures, *icon);
  ASSERT_TRUE(first);
  const auto* image = world.resource<Images>().get(first->id());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3u);  // not square: drawn into the square as it is
  EXPECT_EQ(image->height, 2u);
  // A second app with the same icon shares the texture.
  EXPECT_EQ(icon_texture(world, textures, *icon)->id(), first->id());

  const std::string gone = (folder / "deleted.png").string();
  const std::string warning = "warning|Apps menu: failed to decode icon " + gone;
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_EQ(icon_texture(world, textures, gone), std::nullopt);
  EXPECT_EQ(logs.count("xr_stage::controller_ui::widgets::manage_apps_widget", warning), 1u);
  EXPECT_EQ(textures.size(), 2u);
}

}  // namespace
}  // namespace xr_stage::controller_ui::widgets
