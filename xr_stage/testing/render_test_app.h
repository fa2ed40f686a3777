#pragma once
// A stage app that draws on the Vulkan device (lavapipe here) into an offscreen image, with the
// validation layer on: the clock, transforms, text and the renderer. Every validation
// message fails the test when the app goes away.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/app/app.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen.h"

namespace xr_stage::testing {

class RenderTestApp {
 public:
  /// Whether a test can draw at all; a test skips when this is false.
  static bool available() { return engine::render::vulkan_device_available(); }

  /// Each update moves the clock on by `frame`; with kRealTime it follows the real clock.
  static constexpr std::chrono::nanoseconds kRealTime{0};
  explicit RenderTestApp(std::chrono::nanoseconds frame = std::chrono::milliseconds(50));
  ~RenderTestApp();
  RenderTestApp(const RenderTestApp&) = delete;
  RenderTestApp& operator=(const RenderTestApp&) = delete;

  engine::ecs::World& world() { return app.world(); }
  /// Whether the renderer found its device; a test asserts it before drawing.
  bool ready();

  /// A camera that draws into a new `width` × `height` image on black; the image is `target`.
  engine::render::Camera camera_into(std::uint32_t width, std::uint32_t height);
  /// Updates until a frame is drawn and reads the target back; none when nothing was drawn or
  /// the read failed. With a name, the picture is saved as that screenshot.
  std::optional<engine::render::ImageData> draw(const std::string& screenshot = {});

  engine::app::App app;
  engine::assets::Handle<engine::render::Image> target;
};

}  // namespace xr_stage::testing
