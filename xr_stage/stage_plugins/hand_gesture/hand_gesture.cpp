// The four gesture systems and the desktop actions they take.

#include "xr_stage/stage_plugins/hand_gesture/hand_gesture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/app/frame_demand.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "platform/input_injection.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/numeric.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/data/hotkey_event.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/input_simulation/input_simulation.h"
#include "xr_stage/stage_plugins/hand_gesture/hand_poses.h"
#include "xr_stage/stage_plugins/hand_gesture/log.h"
#include "xr_stage/stage_plugins/hotkey/hotkey.h"
#include "xr_stage/stage_plugins/passthrough/hand_scene.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_hand_tracking.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"
#include "xr_stage/stage_plugins/rendering_window_manager/window_input_forwarding.h"

namespace xr_stage::stage_plugins::hand_gesture {
namespace {

using engine::ecs::World;
using HandSettings = persistent_store::Persistent<data::HandTrackingSettings>;
using AppSettings = persistent_store::Persistent<data::AppSettings>;
namespace sim = input_simulation;
namespace pt = passthrough;

constexpr float kThumbsUpHoldSecs = 0.15f;
constexpr float kThumbsUpReleaseSecs = 0.12f;
constexpr float kRecenterIntervalSecs = 2.0f;
constexpr float kVictoryLockTravel = 10.0f;  // pixels
constexpr float kVictoryFastMove = 2.5f;     // pixels in one frame
constexpr float kVictoryStillSecs = 0.12f;
constexpr float kVictoryMinFrameSecs = 0.0001f;
// A frame hitch would otherwise turn one move into dozens of notches.
constexpr float kVictoryMaxFrameSecs = 0.1f;

void report(const tl::expected<void, sim::SimulateError>& result) {
  if (!result) common_kox::print_line(fmt::format("Error: {}", sim::simulate_error_text));
}

// What next_pointer_hand asks of a hand, answered by the pose tests.
struct Poses {
  bool has_landmarks(const TrackedHand& h) const { return !h.landmarks.empty(); }
  bool has_index_fingertip(const TrackedHand& h) const { return landmark(h, 8) != nullptr; }
  bool closed_fist(const TrackedHand& h) const { return is_fist(h); }
  bool pinch(const TrackedHand& h) const { return is_pinch(h); }
  bool three_tips(const TrackedHand& h) const { return is_three_finger_pinch(h); }
  bool victory(const TrackedHand& h) const { return is_victory(h); }
};

// The camera, the background plane, the panels and the field of view, when the frame has them.
struct Scene {
  pt::MainCamera camera;
  engine::transform::GlobalTransform background;
  std::vector<pt::PanelTarget> panels;
  float fov = 0.0f;
};

std::optional<Scene> camera_and_background(World& world) {
  const auto camera = pt::main_camera(world);
  if (!camera || !world.has<engine::render::Camera>(camera->entity)) return std::nullopt;
  const auto background = pt::background_transform(world);
  if (!background) return std::nullopt;
  return Scene{*camera, *background, {}, 0.0f};
}

void complete(World& world, Scene& scene) {
  scene.panels = pt::collect_panels(world);
  const auto* app = world.get_resource<AppSettings>();
  scene.fov =
      pt::camera_vertical_fov(world, scene.camera.entity, app ? app->get().camera_fov_angle : 0.0f);
}

std::optional<pt::PanelHit> raycast(World& world, const Scene& scene, glm::vec2 point) {
  const auto& hands = world.resource<pt::PassthroughHandTrackingResource>();
  const auto* app = world.get_resource<AppSettings>();
  const data::AppSettings settings = app ? app->get() : data::AppSettings{};
  return pt::raycast_landmark_to_panels(
      point.x, point.y, hands.frame_width, hands.frame_height, scene.camera.transform,
      scene.background, settings, scene.fov, scene.camera.transform.translation(), scene.panels);
}

// Scroll by `notches` (positive up) and note nothing else: a refusal only prints.
void scroll(std::int64_t notches) { scroll_wheel(0, notches); }

std::int64_t round_at_least_one(float v) {
  return std::max<std::int64_t>(1, common_kox::saturating_cast<std::int64_t>(std::round(v)));
}

}  // namespace

void left_click() {
  report(sim::simulate(sim::sim_event::ButtonPress{sim::SimButton::Left}));
  report(sim::simulate(sim::sim_event::ButtonRelease{sim::SimButton::Left}));
}

void scroll_wheel(std::int64_t horizontal, std::int64_t vertical) {
  if (horizontal == 0 && vertical == 0) return;
  report(sim::simulate(sim::sim_event::Wheel{horizontal, vertical}));
}

std::optional<glm::dvec2> os_cursor_position() {
  auto injector = platform::input_injector();
  if (!injector) return std::nullopt;
  const auto point = (*injector)->pointer_position();
  if (!point) return std::nullopt;
  return glm::dvec2{static_cast<double>(point->x), static_cast<double>(point->y)};
}

void move_cursor_back_to_ar_space(World& world) {
  if (!hotkey::move_cursor_to_primary_window(world)) return;
  log()->info("Hand gesture: pinch outside display -> back to AR space");
}

bool cursor_on_rendering_window(const common_kox::data::RenderingWindow& window, double x,
                                double y) {
  if (std::holds_alternative<common_kox::data::rendering_window_type::Display>(
          window.window_type)) {
    return window.is_matches(common_kox::saturating_cast<std::int32_t>(x),
                             common_kox::saturating_cast<std::int32_t>(y));
  }
  const double left = window.x;
  const double top = window.y;
  return x >= left && y >= top && x < left + static_cast<double>(window.width) &&
         y < top + static_cast<double>(window.height);
}

void process_hand_gestures(World& world) {
  auto& state = world.resource_mut<HandGestureEngineState>();
  const auto& settings = world.resource<HandSettings>().get();
  if (!settings.thumbs_up_recenter_enabled) {
    state.thumbs_up_hold_secs.clear();
    state.thumbs_up_release_secs.clear();
    return;
  }
  const auto* tracked = world.get_resource<pt::PassthroughHandTrackingResource>();
  const std::size_t count = tracked ? tracked->hands.size() : 0;
  std::erase_if(state.thumbs_up_hold_secs, [&](const auto& kv) { return kv.first >= count; });
  std::erase_if(state.thumbs_up_release_secs, [&](const auto& kv) { return kv.first >= count; });
  const auto& time = world.resource<engine::time::Time>();
  const float dt = time.delta_secs();
  const auto elapsed = static_cast<float>(time.elapsed_secs());
  for (std::size_t i = 0; i < count; ++i) {
    if (is_thumbs_up(tracked->hands[i])) {
      state.thumbs_up_release_secs.erase(i);
      float& hold = state.thumbs_up_hold_secs[i];
      hold += dt;
      if (hold < kThumbsUpHoldSecs) {
        // The hold ends at its time even when no new detection wakes the loop then.
        engine::app::request_update_in_secs(world, kThumbsUpHoldSecs - hold);
        continue;
      }
      if (elapsed - state.last_recenter_secs >= kRecenterIntervalSecs) {
        log()->info("Hand gesture: thumbs up hold -> recenter");
        world.write_message(data::HotKeyEvent{common_kox::data::HotKeyAction::Recenter});
        state.last_recenter_secs = elapsed;
      }
      state.thumbs_up_hold_secs.erase(i);
    } else {
      float& release = state.thumbs_up_release_secs[i];
      release += dt;
      if (release < kThumbsUpReleaseSecs) {
        engine::app::request_update_in_secs(world, kThumbsUpReleaseSecs - release);
        continue;
      }
      state.thumbs_up_hold_secs.erase(i);
      state.thumbs_up_release_secs.erase(i);
    }
  }
}

void process_hand_pinch_click(World& world) {
  auto& state = world.resource_mut<HandPinchManipulationState>();
  if (!world.resource<HandSettings>().get().pinch_click_enabled) {
    state.pinch_active = false;
    return;
  }
  auto scene = camera_and_background(world);
  if (!scene) return;
  complete(world, *scene);
  const auto* tracked = world.get_resource<pt::PassthroughHandTrackingResource>();
  if (!tracked) return;
  const auto hand = std::find_if(tracked->hands.begin(), tracked->hands.end(),
                                 [](const TrackedHand& h) { return is_pinch(h); });
  if (hand == tracked->hands.end()) {
    state.pinch_active = false;
    return;
  }
  if (state.pinch_active) return;
  const auto point = pinch_point(*hand);
  const auto hit = point ? raycast(world, *scene, *point) : std::nullopt;
  if (hit) {
    left_click();
  } else {
    move_cursor_back_to_ar_space(world);
  }
  world.resource_mut<HandPinchManipulationState>().pinch_active = true;
}

void process_hand_victory_scroll(World& world) {
  auto& state = world.resource_mut<HandPinchManipulationState>();
  const auto& settings = world.resource<HandSettings>().get();
  if (!settings.victory_scroll_enabled || state.pinch_active) {
    state.victory_lock.reset();
    return;
  }
  const auto* tracked = world.get_resource<pt::PassthroughHandTrackingResource>();
  std::optional<std::size_t> found;
  for (std::size_t i = 0; tracked && i < tracked->hands.size() && !found; ++i) {
    if (is_victory(tracked->hands[i])) found = i;
  }
  if (!found) {
    state.victory_lock.reset();
    return;
  }
  const auto& hand = tracked->hands[*found];
  const auto* index_tip = landmark(hand, 8);
  const auto* middle_tip = landmark(hand, 12);
  const glm::vec2 centre{static_cast<float>((index_tip->x + middle_tip->x) / 2.0),
                         static_cast<float>((index_tip->y + middle_tip->y) / 2.0)};
  const float s = std::fmin(std::fmax(settings.victory_scroll_sensitivity, 0.25f), 3.0f);
  const std::int64_t n = round_at_least_one(3.0f * s);
  if (!state.victory_lock || state.victory_hand != *found) {
    state.victory_hand = *found;
    state.victory_last_center = centre;
    state.victory_travel = 0.0f;
    state.victory_still_secs = 0.0f;
    state.victory_lock = VictoryScrollLock::Neutral;
    return;
  }
  const float dt =
      std::fmax(world.resource<engine::time::Time>().delta_secs(), kVictoryMinFrameSecs);
  const float dy = centre.y - state.victory_last_center.y;  // positive: the hand moved down
  state.victory_last_center = centre;
  const std::int64_t k = round_at_least_one(std::fmin(dt, kVictoryMaxFrameSecs) * s * 24.0f);

  auto& lock = *state.victory_lock;
  if (lock == VictoryScrollLock::Neutral) {
    state.victory_travel -= dy;
    if (state.victory_travel >= kVictoryLockTravel) {
      lock = VictoryScrollLock::LockedUp;
      state.victory_travel = 0.0f;
      state.victory_still_secs = 0.0f;
      log()->info("Hand gesture: victory scroll locked up");
    } else if (state.victory_travel <= -kVictoryLockTravel) {
      lock = VictoryScrollLock::LockedDown;
      state.victory_travel = 0.0f;
      state.victory_still_secs = 0.0f;
      log()->info("Hand gesture: victory scroll locked down");
    }
    return;
  }
  const bool up = lock == VictoryScrollLock::LockedUp;
  // Moving against the lock flips it and sends one step; moving with it scrolls by n × k.
  const bool against = up ? dy > kVictoryFastMove : dy < -kVictoryFastMove;
  const bool along = up ? dy < -kVictoryFastMove : dy > kVictoryFastMove;
  if (against) {
    lock = up ? VictoryScrollLock::LockedDown : VictoryScrollLock::LockedUp;
    state.victory_still_secs = 0.0f;
    scroll(up ? -n : n);
  } else if (std::fabs(dy) <= kVictoryFastMove) {
    state.victory_still_secs += dt;
    if (state.victory_still_secs >= kVictoryStillSecs) {
      lock = VictoryScrollLock::Neutral;
      state.victory_travel = 0.0f;
      state.victory_still_secs = 0.0f;
    } else {
      engine::app::request_update_in_secs(world, kVictoryStillSecs - state.victory_still_secs);
    }
  } else if (along) {
    state.victory_still_secs = 0.0f;
    scroll(up ? n * k : -(n * k));
  }
}

void process_hand_pointer_hover(World& world) {
  const auto& settings = world.resource<HandSettings>();
  const auto& s = settings.get();
  const auto& state = world.resource<HandPinchManipulationState>();
  if (!s.pointer_hover_enabled) return;
  if (s.pinch_click_enabled && state.pinch_active) return;
  if (s.victory_scroll_enabled && state.victory_lock) return;
  auto scene = camera_and_background(world);
  if (!scene) return;
  const auto cursor = os_cursor_position();
  if (!cursor) return;
  complete(world, *scene);
  const auto* tracked = world.get_resource<pt::PassthroughHandTrackingResource>();
  if (!tracked) return;
  auto position = tracked->hands.begin();
  const auto* hand = data::next_pointer_hand(position, tracked->hands.end(), settings, Poses{});
  if (!hand) return;
  const auto tip = index_tip_position(*hand);
  if (!tip) return;
  const auto hit = raycast(world, *scene, *tip);
  if (!hit) return;
  const auto* info = world.get<data::VideoRendererInfo>(hit->panel);
  if (!info) return;
  if (!cursor_on_rendering_window(info->rendering_window, cursor->x, cursor->y)) return;
  const auto window = info->rendering_window;
  rendering_window_manager::send_pointer_to_windows_app(world, window, hit->pixel);
}

void HandGesturePlugin::build(engine::app::App& app) {
  using namespace engine::app;
  app.insert_resource(HandGestureEngineState{});
  app.insert_resource(HandPinchManipulationState{});
  app.add_message<data::HotKeyEvent>();
  app.add_systems(Update,
                  system(process_hand_gestures)
                      .named("process_hand_gestures")
                      .run_if(pt::hand_tracking_runtime_enabled),
                  system(process_hand_pinch_click)
                      .named("process_hand_pinch_click")
                      .after("process_hand_gestures")
                      .run_if(pt::hand_tracking_runtime_enabled),
                  system(process_hand_victory_scroll)
                      .named("process_hand_victory_scroll")
                      .after("process_hand_pinch_click")
                      .run_if(pt::hand_tracking_runtime_enabled),
                  system(process_hand_pointer_hover)
                      .named("process_hand_pointer_hover")
                      .after("process_hand_victory_scroll")
                      .run_if(pt::hand_tracking_runtime_enabled));
}

}  // namespace xr_stage::stage_plugins::hand_gesture
