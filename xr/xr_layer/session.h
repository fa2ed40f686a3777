#pragma once
// The engine-neutral vocabulary of an XR session: its state, the messages that ask for a session
// to be created, begun, ended, destroyed or exited, the schedules and sets in which session work
// runs, the run conditions that gate systems on the state, and the tracking root under which
// everything the runtime tracks hangs. XrSessionPlugin registers all of it; a backend drives the
// state and carries out the messages.
//
// The engine has one world: what runs "in the render world" runs in the Render schedule, before
// or after the system named "render" (XrRenderWorldSet).

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_layer {

/// The state of the XR session.
struct XrState {
  enum class Tag : std::uint8_t {
    Unavailable = 0,  // no runtime could be used; no session will ever exist
    Available = 1,    // an instance, no session
    Idle = 2,
    Ready = 3,
    Running = 4,  // synchronized, visible or focused
    Stopping = 5,
    Exiting = 6,  // the session must be destroyed
  };
  Tag tag = Tag::Unavailable;
  /// Only for Exiting: true when the runtime lost the session, false when it asked to exit.
  bool may_restart = false;

  static constexpr XrState unavailable() { return {Tag::Unavailable}; }
  static constexpr XrState available() { return {Tag::Available}; }
  static constexpr XrState idle() { return {Tag::Idle}; }
  static constexpr XrState ready() { return {Tag::Ready}; }
  static constexpr XrState running() { return {Tag::Running}; }
  static constexpr XrState stopping() { return {Tag::Stopping}; }
  static constexpr XrState exiting(bool may_restart) { return {Tag::Exiting, may_restart}; }

  friend constexpr bool operator==(const XrState& a, const XrState& b) {
    return a.tag == b.tag && (a.tag != Tag::Exiting || a.may_restart == b.may_restart);
  }
};

// ---- messages ----

/// The backend changed XrState (and once with Available at start).
struct XrStateChanged {
  XrState state;
};
struct XrCreateSessionMessage {};
struct XrBeginSessionMessage {};
struct XrEndSessionMessage {};
struct XrDestroySessionMessage {};
struct XrRequestExitMessage {};
/// The session's resources exist (or a creation attempt failed and none do).
struct XrSessionCreatedMessage {};
/// The session is released on both sides of the frame.
struct XrSessionDestroyedMessage {};

/// Asks the render side to drop its share of the session: one flag shared by both sides, set by
/// the main side and cleared by the render side once it has done so. Relaxed loads and stores;
/// nothing else is published through it.
struct XrDestroySessionRender {
  std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>>(false);

  bool is_set() const { return flag->load(std::memory_order_relaxed); }
  void set(bool value) const { flag->store(value, std::memory_order_relaxed); }
};

// ---- tracking root ----

/// The origin of the runtime's tracking space; moving it moves everything tracked.
struct XrTrackingRoot {};
/// An entity whose pose the runtime supplies in tracking-space coordinates.
struct XrTracker {};
/// The one tracking-root entity, spawned by XrSessionPlugin.
struct TrackingRootRes {
  engine::ecs::Entity entity;
};
/// The tracking root's global transform (affine), refreshed once a frame after propagation.
struct XrRootTransform {
  glm::mat4 matrix{1.0f};
};

/// Gives an entity XrTracker with what it always brings (a transform and visibility).
void insert_xr_tracker(engine::ecs::World& world, engine::ecs::Entity entity);

// ---- schedules and sets ----

/// Every frame, ahead of First (after the start-up schedules in the first frame).
inline constexpr engine::app::ScheduleLabel XrFirst{"XrFirst"};
/// Once after each session creation attempt.
inline constexpr engine::app::ScheduleLabel XrSessionCreated{"XrSessionCreated"};
/// Once after the session has begun.
inline constexpr engine::app::ScheduleLabel XrPostSessionBegin{"XrPostSessionBegin"};
/// Once before the session is ended.
inline constexpr engine::app::ScheduleLabel XrPreSessionEnd{"XrPreSessionEnd"};
/// Once before the session's resources go.
inline constexpr engine::app::ScheduleLabel XrPreDestroySession{"XrPreDestroySession"};

/// The sets of XrFirst, each running after every system of the sets above it.
enum class XrFirstSet { Poll, ExitEvents, SessionStateUpdateEvents, Cleanup, FrameLoop };

/// Places a system of XrFirst in its set.
engine::app::SystemConfig in_set(engine::app::SystemConfig system, XrFirstSet set);

/// Where render-side XR systems run in the Render schedule, relative to drawing.
enum class XrRenderWorldSet { PreRender, PostRender };
/// Places a system of the Render schedule before or after the system named "render".
engine::app::SystemConfig in_set(engine::app::SystemConfig system, XrRenderWorldSet set);

// ---- run conditions (false while XrState is missing) ----

bool session_available(engine::ecs::World& world);
bool session_created(engine::ecs::World& world);
bool session_running(engine::ecs::World& world);
engine::app::Condition state_equals(XrState state);
/// Exiting, whichever its flag.
bool state_is_exiting(engine::ecs::World& world);

// ---- plugin ----

/// The session vocabulary, with automatic session handling when asked.
class XrSessionPlugin : public engine::app::Plugin {
 public:
  XrSessionPlugin() = default;
  explicit XrSessionPlugin(bool auto_handle) : auto_handle(auto_handle) {}
  void build(engine::app::App& app) override;

  bool auto_handle = true;
};

/// Turns state changes into the next request (PreUpdate).
void auto_handle_session(engine::ecs::World& world);
/// Asks the runtime to end the session when the app exits (XrFirst, ExitEvents).
void exits_session_on_app_exit(engine::ecs::World& world);
/// Copies the tracking root's global transform into XrRootTransform (PostUpdate).
void update_root_transform(engine::ecs::World& world);
/// Moves entities that just became trackers under the tracking root.
void attach_tracker_to_root(engine::ecs::World& world);

}  // namespace xr_layer
