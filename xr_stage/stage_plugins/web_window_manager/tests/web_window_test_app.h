#pragma once
// The web-window plugin on a headless app with the fake browser engine and a 60 Hz clock: a
// camera at (0, 0, 5), the app state and drag state, and helpers to launch windows, send picking
// events and find a window's parts.

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ecs/observer.h"
#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/picking/events.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "platform/fake/fake_browser_engine.h"
#include "platform/fake/fake_monitors.h"
#include "shared/test_support/scoped_facility.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/basic_mode_curvature.h"
#include "xr_stage/data/basic_mode_gap.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/testing/stage_test_app.h"

namespace xr_stage::testing {

namespace wwm = stage_plugins::web_window_manager;

/// The parts of one window, found through its root.
struct WebWindowParts {
  engine::ecs::Entity root, surface, border, bar, notch, title;
  std::vector<engine::ecs::Entity> buttons;  // Back, Forward, Reload, Curvature, Close
};

class WebWindowTest : public ::testing::Test, public StageTestApp {
 protected:
  void SetUp() override {
    step_time_by(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(1.0 / 60)));
    app.add_plugins(engine::transform::TransformPlugin{});
    world().insert_resource(data::AppState{});
    world().insert_resource(data::WindowHandleDragState{});
    world().insert_resource(data::BasicModeGap{});
    world().insert_resource(data::BasicModeCurvature{});
    world().init_resource<engine::input::ButtonInput<engine::input::KeyCode>>();
    world().init_resource<engine::input::ButtonInput<engine::input::MouseButton>>();
    app.add_plugins(wwm::WebWindowManagerPlugin{});
    stage_plugins::browser_panel::BrowserPanelPlugin browser;
    browser.engine = engine;
    app.add_plugins(std::move(browser));
  }

  void add_camera() {
    engine::render::Camera camera;
    camera.target_size = glm::uvec2(1280, 720);
    engine::render::PerspectiveProjection p;
    p.aspect_ratio = 1280.0f / 720.0f;
    world().spawn(camera, engine::render::Camera3d{}, engine::render::Projection::perspective(p),
                  engine::transform::Transform::from_xyz(0, 0, 5),
                  engine::transform::GlobalTransform{});
  }

  static data::WebAppDefinition web_app(const std::string& title = "Mail",
                                        const std::string& url = "https://mail.example/") {
    return {.id = "mail", .title = title, .url = url, .icon_label = "M", .color_rgb = {1, 0, 0}};
  }

  /// Launches a window, applies its commands and gives back its parts.
  WebWindowParts launch(const data::WebAppDefinition& app_def = web_app()) {
    std::vector<engine::ecs::Entity> before;
    for (auto [e, r] : world().query<const wwm::WebWindowRoot>()) before.push_back(e);
    world().trigger(data::LaunchWebAppTrigger{app_def});
    world().flush();
    for (auto [e, r] : world().query<const wwm::WebWindowRoot>()) {
      if (std::find(before.begin(), before.end(), e) == before.end()) return parts(e);
    }
    ADD_FAILURE() << "no window was launched";
    return {};
  }

  WebWindowParts parts(engine::ecs::Entity root) {
    const auto& r = *world().get<wwm::WebWindowRoot>(root);
    WebWindowParts p{root, r.surface, r.border, r.chrome_bar};
    for (const auto child : world().children_of(r.chrome_bar)) {
      if (world().has<wwm::ChromeMiniNotch>(child)) p.notch = child;
      if (world().has<wwm::WebChromeTitleText>(child)) p.title = child;
      if (world().has<wwm::WebChromeButton>(child)) p.buttons.push_back(child);
    }
    return p;
  }

  /// A picking event at the middle of the 1280 × 720 view.
  template <class E>
  void send(engine::ecs::Entity target, E event, glm::vec2 at = {640, 360}) {
    StageTestApp::send(target, std::move(event), at);
  }
  void press(engine::ecs::Entity target,
             engine::picking::PointerButton button = engine::picking::PointerButton::Primary) {
    send(target, engine::picking::Press{button, {}});
  }
  void release(engine::ecs::Entity target) {
    send(target, engine::picking::Release{engine::picking::PointerButton::Primary, {}});
  }
  void click(engine::ecs::Entity target) {
    send(target, engine::picking::Click{engine::picking::PointerButton::Primary, {}});
  }

  /// The calls the fake engine's view of `surface` got (views are made in launch order).
  std::vector<std::string> view_calls(std::size_t view) {
    const auto views = engine->views();
    return view < views.size() ? views[view]->calls : std::vector<std::string>{};
  }

  std::optional<engine::ecs::Entity> focused() {
    return world().resource<data::FocusedWebview>().panel;
  }
  engine::render::Visibility visibility(engine::ecs::Entity e) {
    return *world().get<engine::render::Visibility>(e);
  }
  const wwm::WebWindowRoot& root_of(const WebWindowParts& p) {
    return *world().get<wwm::WebWindowRoot>(p.root);
  }

  std::shared_ptr<platform::FakeBrowserEngine> engine =
      std::make_shared<platform::FakeBrowserEngine>();
  // No monitors listed: sizes from the field of view use 1920 x 1080.
  std::shared_ptr<platform::FakeMonitorFacility> monitors =
      std::make_shared<platform::FakeMonitorFacility>(std::vector<platform::MonitorInfo>{});
  test_support::ScopedFacility<platform::MonitorFacility> monitor_scope{
      platform::set_monitor_facility, monitors};
};

}  // namespace xr_stage::testing
