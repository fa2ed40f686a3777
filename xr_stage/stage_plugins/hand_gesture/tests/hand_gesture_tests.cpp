#include "xr_stage/stage_plugins/hand_gesture/hand_gesture.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/app.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "engine/window/window.h"
#include "platform/fake/fake_input_injector.h"
#include "platform/fake/fake_monitors.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/testing/posed_hands.h"

namespace xr_stage::stage_plugins::hand_gesture {
namespace {

using engine::transform::GlobalTransform;
using platform::InputEvent;
using Kind = platform::InputEvent::Kind;
using HandSettings = persistent_store::Persistent<data::HandTrackingSettings>;
constexpr const char* kLogger = "xr_stage::stage_plugins::hand_gesture";
namespace pt = passthrough;

// The moments (engine seconds) at which a recenter was asked for.
struct Recenters {
  std::vector<double> at;
};

platform::MonitorInfo monitor(std::uint64_t id, std::int32_t x) {
  platform::MonitorInfo m;
  m.id = id;
  m.device_name = "DP-" + std::to_string(id);
  m.rect = {x, 0, 1920, 1080};
  return m;
}

// A camera at the origin looking down -z with its background plane 60 ahead, and the panel of
// monitor 1 five units ahead: frame points within about ±340 pixels of the centre land on it.
class HandGestures : public ::testing::Test {
 protected:
  HandGestures() {
    monitors->set_monitors({monitor(1, 0), monitor(2, 1920)});
    injector->set_pointer_position(platform::DesktopPoint{100, 100});
    auto& world = app.world();
    app.add_plugins(engine::time::TimePlugin{});
    xr_stage::testing::insert_default_settings(world, temp.path());
    engine::render::PerspectiveProjection p;
    p.fov = 0.7853982f;
    const auto camera = world.spawn(engine::render::Camera{}, engine::render::Camera3d{},
                                    engine::render::Projection::perspective(p), GlobalTransform{});
    data::AppState state;
    state.camera_entity = camera;
    world.insert_resource(state);
    world.spawn(pt::PassthroughBackground{},
                GlobalTransform{glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, -60.0f})});
    data::VideoRendererInfo panel;
    panel.rendering_window.id = 1;
    panel.pixel_width = 1920;
    panel.pixel_height = 1080;
    panel.size = {4.0f, 2.25f};
    world.spawn(panel, rendering_window_manager::GpuVideoRenderer{},
                GlobalTransform{glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, -5.0f})});
    engine::window::Window window;
    window.resolution.set_physical_resolution(1600, 900);
    window.focused = false;
    primary = world.spawn(window, engine::window::PrimaryWindow{});
    world.insert_resource(pt::PassthroughHandTrackingResource{});
    world.insert_resource(Recenters{});
    app.add_plugins(HandGesturePlugin{});
    app.add_systems(engine::app::Last, [](engine::ecs::World& w) {
      const double now = w.resource<engine::time::Time>().elapsed_secs();
      for (const auto& e : w.read_messages<data::HotKeyEvent>()) {
        if (e.action == common_kox::data::HotKeyAction::Recenter) {
          w.resource_mut<Recenters>().at.push_back(now);
        }
      }
    });
  }

  data::HandTrackingSettings& settings() {
    return app.world().resource_mut<HandSettings>().get_mut();
  }

  // Plays the named sequence; what was injected in each frame.
  std::vector<std::vector<InputEvent>> play(const std::string& name) {
    std::vector<std::vector<InputEvent>> frames;
    for (const auto& frame :
         xr_stage::testing::load_sequence(GESTURE_FIXTURES "/gestures.json", name)) {
      auto& world = app.world();
      world.insert_resource(engine::time::TimeUpdateStrategy::manual_duration(
          std::chrono::duration_cast<engine::time::Duration>(
              std::chrono::duration<float>(frame.dt))));
      world.resource_mut<pt::PassthroughHandTrackingResource>() = {frame.hands, 1280, 720};
      injector->clear();
      app.update();
      std::vector<InputEvent> sent;
      for (const auto& r : injector->records()) sent.push_back(r.event);
      frames.push_back(std::move(sent));
    }
    return frames;
  }

  static std::vector<InputEvent> all(const std::vector<std::vector<InputEvent>>& frames,
                                     Kind kind) {
    std::vector<InputEvent> out;
    for (const auto& f : frames) {
      for (const auto& e : f) {
        if (e.kind == kind) out.push_back(e);
      }
    }
    return out;
  }

  static std::vector<std::int64_t> wheel_notches(
      const std::vector<std::vector<InputEvent>>& frames) {
    std::vector<std::int64_t> out;
    for (const auto& e : all(frames, Kind::Wheel)) out.push_back(e.wheel_y / 120);
    return out;
  }

  const std::vector<double>& recenters() { return app.world().resource<Recenters>().at; }

  test_support::TempFolder temp;
  std::shared_ptr<platform::FakeInputInjector> injector =
      std::make_shared<platform::FakeInputInjector>();
  test_support::ScopedFacility<platform::InputInjector> injector_scope{platform::set_input_injector,
                                                                       injector};
  std::shared_ptr<platform::FakeMonitorFacility> monitors =
      std::make_shared<platform::FakeMonitorFacility>();
  test_support::ScopedFacility<platform::MonitorFacility> monitors_scope{
      platform::set_monitor_facility, monitors};
  engine::app::App app;
  engine::ecs::Entity primary;
};

TEST_F(HandGestures, thumbs_up_held_recenters_at_most_every_two_seconds) {
  test_support::LogCapture logs;
  play("thumbs_up_held_five_seconds");
  ASSERT_EQ(recenters().size(), 3u);
  EXPECT_NEAR(recenters()[0], 2.65, 1e-3);
  for (std::size_t i = 1; i < recenters().size(); ++i) {
    EXPECT_GE(recenters()[i] - recenters()[i - 1], 2.0 - 1e-4);
    EXPECT_LE(recenters()[i] - recenters()[i - 1], 2.2);
  }
  EXPECT_TRUE(logs.has(kLogger, "info|Hand gesture: thumbs up hold -> recenter"));
}

TEST_F(HandGestures, thumbs_up_hold_time_survives_a_short_loss_only) {
  play("thumbs_up_with_short_loss");
  EXPECT_EQ(recenters().size(), 1u);
}

TEST_F(HandGestures, thumbs_up_hold_time_starts_over_after_a_long_loss) {
  play("thumbs_up_with_long_loss");
  EXPECT_TRUE(recenters().empty());
}

TEST_F(HandGestures, two_hands_showing_thumbs_up_recenter_once) {
  play("two_hands_thumbs_up");
  EXPECT_EQ(recenters().size(), 1u);
}

TEST_F(HandGestures, thumbs_up_switched_off_never_recenters) {
  settings().thumbs_up_recenter_enabled = false;
  play("thumbs_up_held_five_seconds");
  EXPECT_TRUE(recenters().empty());
}

TEST_F(HandGestures, one_click_per_pinch_and_no_hover_while_pinching) {
  const auto frames = play("pinch_twice_on_panel");
  EXPECT_EQ(all(frames, Kind::ButtonDown).size(), 2u);
  EXPECT_EQ(all(frames, Kind::ButtonUp).size(), 2u);
  for (std::size_t i = 3; i < 23; ++i) {
    for (const auto& e : frames[i]) EXPECT_NE(e.kind, Kind::MoveTo) << "frame " << i;
  }
  EXPECT_FALSE(frames[0].empty());  // the pointing hand moved the cursor before the pinch
}

TEST_F(HandGestures, a_pinch_beside_every_panel_brings_the_cursor_back_to_the_ar_space) {
  test_support::LogCapture logs;
  const auto frames = play("pinch_beside_every_panel");
  EXPECT_TRUE(all(frames, Kind::ButtonDown).empty());
  const auto* window = app.world().get<engine::window::Window>(primary);
  ASSERT_TRUE(window->cursor_position().has_value());
  EXPECT_EQ(*window->cursor_position(), glm::vec2(800.0f, 450.0f));
  EXPECT_TRUE(window->focused);
  EXPECT_EQ(logs.count(kLogger, "info|Hand gesture: pinch outside display -> back to AR space"),
            1u);
}

TEST_F(HandGestures, victory_locks_up_after_ten_pixels_then_scrolls_and_flips) {
  test_support::LogCapture logs;
  const auto frames = play("victory_lock_up_then_scroll_then_flip");
  // n = 3 at sensitivity 1; k = 1 at 30 frames a second.
  EXPECT_EQ(wheel_notches(frames), (std::vector<std::int64_t>{3, -3}));
  EXPECT_TRUE(logs.has(kLogger, "info|Hand gesture: victory scroll locked up"));
}

TEST_F(HandGestures, a_frame_hitch_does_not_multiply_the_scroll) {
  const auto frames = play("victory_scroll_after_a_frame_hitch");
  EXPECT_EQ(wheel_notches(frames), (std::vector<std::int64_t>{6}));
}

TEST_F(HandGestures, victory_held_still_returns_to_neutral) {
  const auto frames = play("victory_still_returns_to_neutral");
  EXPECT_TRUE(wheel_notches(frames).empty());
}

TEST_F(HandGestures, victory_sensitivity_is_limited) {
  struct Case {
    float sensitivity;
    std::int64_t first;
  };
  for (const auto c : {Case{0.1f, 1}, Case{5.0f, 9 * 2}, Case{std::nanf(""), 1}}) {
    settings().victory_scroll_sensitivity = c.sensitivity;
    app.world().resource_mut<HandPinchManipulationState>() = {};
    const auto notches = wheel_notches(play("victory_lock_up_then_scroll_then_flip"));
    ASSERT_EQ(notches.size(), 2u) << c.sensitivity;
    EXPECT_EQ(notches[0], c.first) << c.sensitivity;
  }
}

TEST_F(HandGestures, the_fingertip_moves_the_cursor_only_on_the_cursors_monitor) {
  auto frames = play("pointing_at_the_panel");
  const auto moves = all(frames, Kind::MoveTo);
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_GT(moves[1].x, moves[0].x);  // the cursor follows the hand to the right
  for (const auto& m : moves) {
    EXPECT_GE(m.x, 0);
    EXPECT_LT(m.x, 1920);
  }
  injector->set_pointer_position(platform::DesktopPoint{2000, 100});  // on monitor 2
  frames = play("pointing_at_the_panel");
  EXPECT_TRUE(all(frames, Kind::MoveTo).empty());
}

TEST_F(HandGestures, nothing_runs_while_hand_tracking_is_disabled) {
  settings().enabled = false;
  auto frames = play("pinch_twice_on_panel");
  EXPECT_TRUE(all(frames, Kind::ButtonDown).empty());
  EXPECT_TRUE(all(frames, Kind::MoveTo).empty());
  play("thumbs_up_held_five_seconds");
  EXPECT_TRUE(recenters().empty());
}

}  // namespace
}  // namespace xr_stage::stage_plugins::hand_gesture
