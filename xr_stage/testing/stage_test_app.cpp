#include "xr_stage/testing/stage_test_app.h"

#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/time/time.h"
#include "engine/window/window.h"

namespace xr_stage::testing {

StageTestApp::StageTestApp() {
  engine::assets::init_asset<engine::mesh::Mesh>(app);
  engine::assets::init_asset<engine::render::Image>(app);
  engine::assets::init_asset<engine::render::StandardMaterial>(app);
}

void StageTestApp::step_time_by(std::chrono::nanoseconds frame) {
  app.add_plugins(engine::time::TimePlugin{});
  world().insert_resource(engine::time::TimeUpdateStrategy::manual_duration(frame));
}

engine::ecs::Entity StageTestApp::spawn_window(std::uint32_t width, std::uint32_t height) {
  engine::window::Window w;
  w.resolution.set_physical_resolution(width, height);
  return world().spawn(w, engine::window::PrimaryWindow{});
}

engine::render::Camera StageTestApp::camera_of(std::uint32_t width, std::uint32_t height) {
  engine::render::Camera cam;
  cam.target_size = glm::uvec2(width, height);
  return cam;
}

engine::render::Projection StageTestApp::perspective(std::uint32_t width, std::uint32_t height,
                                                     float fov) {
  engine::render::PerspectiveProjection p;
  p.fov = fov;
  p.aspect_ratio = static_cast<float>(width) / static_cast<float>(height);
  return engine::render::Projection::perspective(p);
}

}  // namespace xr_stage::testing
