#include "xr_stage/stage_plugins/rendering_window_manager/chrome_label.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/text/text.h"
#include "shared/test_support/facility.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::assets::Assets;

TEST(ChromeLabelQuad, rasterises_the_text_in_its_colour_at_its_point_size) {
  engine::app::App app;
  engine::assets::init_asset<engine::mesh::Mesh>(app);
  EXPECT_FALSE(
      chrome_label_quad(app.world(), {"Hi", 20, engine::render::Color::white()}));  // no font yet
  app.add_plugins(engine::text::TextPlugin{});
  if (!app.world().resource<engine::text::DefaultFont>().font)
    ORVELXR_FACILITY_SKIP() << "no default font";
  const auto small =
      chrome_label_quad(app.world(), {"Hi", 20, engine::render::Color::rgba(1, 0, 0, 0.5f)});
  const auto large = chrome_label_quad(app.world(), {"Hi", 40, engine::render::Color::white()});
  ASSERT_TRUE(small && large);
  EXPECT_FALSE(chrome_label_quad(app.world(), {"", 20, engine::render::Color::white()}));

  const auto& images = app.world().resource<Assets<engine::render::Image>>();
  const auto& img = *images.get(small->image);
  std::uint8_t most = 0;
  for (std::size_t i = 0; i < img.data.size(); i += 4) {
    ASSERT_EQ(img.data[i], 255);  // the label's colour everywhere, its coverage in alpha
    ASSERT_EQ(img.data[i + 1], 0);
    most = std::max(most, img.data[i + 3]);
  }
  EXPECT_EQ(most, 128);       // full coverage at the colour's alpha
  EXPECT_EQ(img.data[3], 0);  // the margin around the ink is clear

  const auto& meshes = app.world().resource<Assets<engine::mesh::Mesh>>();
  const auto box = meshes.get(small->mesh)->compute_aabb();
  // One point is kChromePoint world units; the image is laid out at twice the point size.
  EXPECT_NEAR(box.max.y - box.min.y, img.height * kChromePoint / 2, 1e-5);
  EXPECT_NEAR(box.max.x - box.min.x, img.width * kChromePoint / 2, 1e-5);
  const auto big = meshes.get(large->mesh)->compute_aabb();
  EXPECT_NEAR((big.max.x - big.min.x) / (box.max.x - box.min.x), 2.0f, 0.25f);
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
