#include "xr_stage/controller_ui/displays_tab.h"

#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/render/material.h"
#include "xr_stage/controller_ui/transform_rows.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::controller_ui {
namespace {

using engine::input::KeyCode;

TEST(DisplaysTab, all_displays_radius_is_the_mean_of_the_materials_found) {
  const std::optional<float> two[] = {0.01f, 0.03f};
  EXPECT_NEAR(average_corner_radius(two), 0.02f, 1e-7);
  const std::optional<float> one_missing[] = {std::nullopt, 0.1f};
  EXPECT_FLOAT_EQ(average_corner_radius(one_missing), 0.1f);
  const std::optional<float> none[] = {std::nullopt};
  EXPECT_EQ(average_corner_radius(none), kDefaultCornerRadius);
  EXPECT_EQ(average_corner_radius({}), kDefaultCornerRadius);
}

TEST(DisplaysTab, corner_radius_goes_into_the_material_with_the_panel_aspect) {
  engine::ecs::World world;
  world.insert_resource(engine::assets::Assets<data::GpuPanelMaterial>{});
  auto& store = world.resource_mut<engine::assets::Assets<data::GpuPanelMaterial>>();
  const auto spawn = [&](glm::vec2 size, bool with_material) {
    data::VideoRendererInfo info;
    info.size = size;
    const auto e = world.spawn(info);
    if (with_material) {
      world.insert(e, engine::render::MeshMaterial3d<data::GpuPanelMaterial>{
                          store.add(data::GpuPanelMaterial{})});
    }
    return e;
  };
  const auto wide = spawn({1920.0f, 1080.0f}, true);
  const auto flat = spawn({2.0f, 0.0f}, true);
  const auto bare = spawn({1.0f, 1.0f}, false);
  for (auto e : {wide, flat, bare}) set_corner_radius(world, e, 0.1f);
  const auto params = [&](engine::ecs::Entity e) {
    const auto* h = world.get<engine::render::MeshMaterial3d<data::GpuPanelMaterial>>(e);
    return store.get(h->handle)->params;
  };
  EXPECT_FLOAT_EQ(params(wide).corner_radius, 0.1f);
  EXPECT_FLOAT_EQ(params(wide).aspect, 1.7777778f);
  EXPECT_FLOAT_EQ(params(flat).aspect, 1.0f);  // no height: no ratio
  EXPECT_FLOAT_EQ(params(flat).corner_radius, 0.1f);
}

TEST(DisplaysTab, rotation_edits_stay_unit_quaternions) {
  const glm::quat previous = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  struct Case {
    glm::quat edited;  // w, x, y, z
    glm::quat expected;
  };
  const Case cases[] = {
      {glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)},
      {glm::quat(1, 1, 0, 0), glm::quat(0.70710678f, 0.70710678f, 0, 0)},
      {glm::quat(0, 0, 0, 0), previous},  // no direction: the rotation stays
      {glm::quat(std::nanf(""), 0, 0, 0), previous},
  };
  for (const auto& c : cases) {
    const glm::quat q = normalized_rotation(c.edited, previous);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.expected[i], 1e-6) << i;
  }
}

TEST(DisplaysTab, recenter_hint_names_the_binding_and_is_absent_without_one) {
  EXPECT_EQ(recenter_hint(std::vector<KeyCode>{KeyCode::ControlLeft, KeyCode::KeyR}),
            "\U0001F504 Press Ctrl + R to recenter the displays");
  EXPECT_EQ(recenter_hint(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace xr_stage::controller_ui
