#include "xr_stage/testing/render_test_app.h"

#include <gtest/gtest.h>

#include "engine/render/render_plugin.h"
#include "engine/text/text.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "shared/test_support/png_file.h"

namespace xr_stage::testing {

RenderTestApp::RenderTestApp(std::chrono::nanoseconds frame) {
  engine::render::GpuSettings settings;
  settings.validation = true;
  app.add_plugins(engine::time::TimePlugin{}, engine::transform::TransformPlugin{},
                  engine::render::RenderPlugin{settings}, engine::text::TextPlugin{});
  if (frame != kRealTime) {
    world().insert_resource(engine::time::TimeUpdateStrategy::manual_duration(frame));
  }
}

RenderTestApp::~RenderTestApp() {
  if (!ready()) return;
  const auto renderer = world().resource<engine::render::RenderDevice>().renderer;
  for (const auto& m : renderer->gpu().validation_messages()) ADD_FAILURE() << m;
}

bool RenderTestApp::ready() { return app.world().has_resource<engine::render::RenderDevice>(); }

engine::render::Camera RenderTestApp::camera_into(std::uint32_t width, std::uint32_t height) {
  target = engine::render::add_target_image(app, width, height);
  engine::render::Camera camera;
  camera.clear_color = engine::render::ClearColorConfig::custom(engine::render::Color::black());
  camera.target = engine::render::RenderTarget::image(target);
  return camera;
}

std::optional<engine::render::ImageData> RenderTestApp::draw(const std::string& screenshot) {
  if (!engine::render::update_until_drawn(app)) return std::nullopt;
  auto image = engine::render::read_image(app, target);
  if (!image) return std::nullopt;
  if (!screenshot.empty()) {
    EXPECT_TRUE(test_support::save_png(test_support::screenshot_path(screenshot), image->width,
                                       image->height, image->data));
  }
  return std::move(*image);
}

}  // namespace xr_stage::testing
