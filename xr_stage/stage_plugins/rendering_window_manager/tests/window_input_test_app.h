#pragma once
// A headless AR space for the pointer and input-forwarding tests: a primary window 800 × 600
// seen by one camera at (0, 0, 5), panels spawned with the pointer observers, the recording
// injector in place of the platform's, and every popup written down.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/ecs/commands.h"
#include "engine/input/input_plugin.h"
#include "engine/picking/events.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "platform/fake/fake_input_injector.h"
#include "shared/test_support/scoped_facility.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_pointer_input.h"
#include "xr_stage/stage_plugins/rendering_window_manager/window_input_forwarding.h"
#include "xr_stage/testing/stage_test_app.h"

namespace xr_stage::testing {

struct Popups {
  std::vector<std::string> texts;
};

class WindowInputApp : public StageTestApp {
 public:
  static constexpr std::uint64_t kWindow = 0x3e00011;
  static inline const platform::WindowIdentity kIdentity{4242, "Gedit", "notes.txt"};

  WindowInputApp() {
    app.add_plugins(engine::input::InputPlugin{});
    world().insert_resource(data::AppState{});
    world().insert_resource(data::AppCursorLockState{});
    world().init_resource<Popups>();
    app.add_observer([](engine::ecs::Trigger<data::ShowPopupTrigger> t, engine::ecs::World& w) {
      w.resource_mut<Popups>().texts.push_back(t->message);
    });
    stage_plugins::rendering_window_manager::add_window_input_forwarding(app);

    window = spawn_window(800, 600);
    world().spawn(camera_of(800, 600), perspective(800, 600, 3.1415927f / 2),
                  engine::transform::GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 0, 5})});

    fake->add_window(kWindow, kIdentity);
  }

  static common_kox::data::RenderingWindow captured_window(std::uint64_t handle,
                                                           std::uint32_t width,
                                                           std::uint32_t height) {
    common_kox::data::RenderingWindow w;
    w.id = static_cast<std::uint32_t>(handle);
    w.width = width;
    w.height = height;
    w.window_type = common_kox::data::rendering_window_type::PickedTarget{true};
    return w;
  }

  /// A flat 4 × 2.25 panel centred at `x`, facing the camera, as the panels are spawned.
  engine::ecs::Entity spawn_panel(common_kox::data::RenderingWindow shown, float x = 0.0f) {
    data::VideoRendererInfo info;
    info.rendering_window = std::move(shown);
    info.size = {4.0f, 2.25f};
    engine::transform::Transform t = engine::transform::Transform::from_xyz(x, 0, 0);
    t.rotation = stage_plugins::rendering_window_manager::panel_flip_rotation();
    auto commands = world().commands();
    auto panel =
        commands.spawn(t, engine::transform::GlobalTransform{t.compute_matrix()}, std::move(info));
    stage_plugins::rendering_window_manager::observe_panel_pointer(panel);
    world().flush();
    return panel.id();
  }

  /// A click through the window position `at` (logical pixels) on `panel`.
  void click(engine::ecs::Entity panel, glm::vec2 at,
             std::chrono::nanoseconds held = std::chrono::milliseconds(80),
             engine::picking::PointerButton button = engine::picking::PointerButton::Primary) {
    send(panel, engine::picking::Click{button, {}, held}, at, window);
  }

  std::vector<platform::FakeInputInjector::Record> records() const { return fake->records(); }
  const data::AppCursorLockState& lock() { return world().resource<data::AppCursorLockState>(); }
  const std::vector<std::string>& popups() { return world().resource<Popups>().texts; }
  engine::window::CursorOptions cursor() {
    return world().get<engine::window::Window>(window)->cursor_options;
  }

  engine::ecs::Entity window;
  std::shared_ptr<platform::FakeInputInjector> fake =
      std::make_shared<platform::FakeInputInjector>();
  test_support::ScopedFacility<platform::InputInjector> injector{platform::set_input_injector,
                                                                 fake};
};

}  // namespace xr_stage::testing
