#include "xr/xr_layer/session.h"

#include <array>
#include <string>

#include "engine/render/visibility.h"
#include "engine/transform/transform.h"

namespace xr_layer {

using engine::ecs::World;
namespace app = engine::app;

namespace {

constexpr std::array<const char*, 5> kFirstSetMarkers = {
    "XrFirstSet::Poll", "XrFirstSet::ExitEvents", "XrFirstSet::SessionStateUpdateEvents",
    "XrFirstSet::Cleanup", "XrFirstSet::FrameLoop"};

// The engine's render system; render-side XR work is ordered around it.
constexpr const char* kRenderSystem = "render";

bool state_at_least(World& world, XrState::Tag tag) {
  const auto* state = world.get_resource<XrState>();
  return state && state->tag >= tag;
}

// Empty systems that stand for the set boundaries of XrFirst, chained in set order.
void add_first_set_markers(app::App& app) {
  for (std::size_t i = 0; i < kFirstSetMarkers.size(); ++i) {
    auto marker = app::system([](World&) {}).named(kFirstSetMarkers[i]);
    if (i > 0) marker.after(kFirstSetMarkers[i - 1]);
    app.add_systems(XrFirst, std::move(marker));
  }
}

template <class M>
void register_message(app::App& app) {
  app.add_message<M>();
}

}  // namespace

void insert_xr_tracker(World& world, engine::ecs::Entity entity) {
  if (!world.has<engine::transform::Transform>(entity)) {
    world.insert(entity, engine::transform::Transform{});
  }
  if (!world.has<engine::transform::GlobalTransform>(entity)) {
    world.insert(entity, engine::transform::GlobalTransform{});
  }
  if (!world.has<engine::render::Visibility>(entity)) {
    world.insert(entity, engine::render::Visibility::Inherited);
  }
  world.insert(entity, XrTracker{});
}

app::SystemConfig in_set(app::SystemConfig system, XrFirstSet set) {
  const auto i = static_cast<std::size_t>(set);
  system.after(kFirstSetMarkers[i]);
  if (i + 1 < kFirstSetMarkers.size()) system.before(kFirstSetMarkers[i + 1]);
  return system;
}

app::SystemConfig in_set(app::SystemConfig system, XrRenderWorldSet set) {
  if (set == XrRenderWorldSet::PreRender) {
    system.before(kRenderSystem);
  } else {
    system.after(kRenderSystem);
  }
  return system;
}

bool session_available(World& world) { return state_at_least(world, XrState::Tag::Available); }

bool session_created(World& world) { return state_at_least(world, XrState::Tag::Idle); }

bool session_running(World& world) {
  const auto* state = world.get_resource<XrState>();
  return state && state->tag == XrState::Tag::Running;
}

app::Condition state_equals(XrState wanted) {
  return [wanted](World& world) {
    const auto* state = world.get_resource<XrState>();
    return state && *state == wanted;
  };
}

bool state_is_exiting(World& world) {
  const auto* state = world.get_resource<XrState>();
  return state && state->tag == XrState::Tag::Exiting;
}

void XrSessionPlugin::build(app::App& app) {
  World& world = app.world();
  world.init_resource<XrDestroySessionRender>();
  app.schedule(XrFirst);
  register_message<XrCreateSessionMessage>(app);
  register_message<XrDestroySessionMessage>(app);
  register_message<XrBeginSessionMessage>(app);
  register_message<XrEndSessionMessage>(app);
  register_message<XrRequestExitMessage>(app);
  register_message<XrStateChanged>(app);
  register_message<XrSessionCreatedMessage>(app);
  register_message<XrSessionDestroyedMessage>(app);
  for (auto label : {XrSessionCreated, XrPreDestroySession, XrPostSessionBegin, XrPreSessionEnd}) {
    app.schedule(label);
  }
  add_first_set_markers(app);
  app.add_systems(XrFirst, in_set(app::system(exits_session_on_app_exit)
                                      .run_if(app::on_message<app::AppExit>())
                                      .run_if(session_created),
                                  XrFirstSet::ExitEvents));
  app.add_systems(XrFirst, app::system(attach_tracker_to_root).named("attach_tracker_to_root"));
  app.add_systems(app::PostUpdate,
                  app::system(attach_tracker_to_root).named("attach_tracker_to_root"));

  const auto root =
      world.spawn(XrTrackingRoot{}, engine::transform::Transform{},
                  engine::transform::GlobalTransform{}, engine::render::Visibility::Inherited);
  world.insert_resource(TrackingRootRes{root});
  app.add_frame_schedule_before(app::First, XrFirst);
  if (auto_handle) app.add_systems(app::PreUpdate, auto_handle_session);

  // One world: the render side reads XrRootTransform directly, refreshed after propagation.
  world.init_resource<XrRootTransform>();
  app.add_systems(app::PostUpdate, app::system(update_root_transform)
                                       .named("update_root_transform")
                                       .after("propagate_transforms"));
}

void auto_handle_session(World& world) {
  struct RestartBlocked {
    bool value = false;
  };
  auto& blocked = world.local<RestartBlocked>();
  for (const XrStateChanged& changed : world.read_messages<XrStateChanged>()) {
    switch (changed.state.tag) {
      case XrState::Tag::Available:
        if (!blocked.value) world.write_message(XrCreateSessionMessage{});
        break;
      case XrState::Tag::Ready:
        world.write_message(XrBeginSessionMessage{});
        break;
      case XrState::Tag::Stopping:
        world.write_message(XrEndSessionMessage{});
        break;
      case XrState::Tag::Exiting:
        blocked.value = !changed.state.may_restart;
        world.write_message(XrDestroySessionMessage{});
        break;
      case XrState::Tag::Unavailable:
      case XrState::Tag::Idle:
      case XrState::Tag::Running:
        break;
    }
  }
}

void exits_session_on_app_exit(World& world) { world.write_message(XrRequestExitMessage{}); }

void update_root_transform(World& world) {
  std::optional<glm::mat4> found;
  std::size_t roots = 0;
  for (auto [e, global] :
       world.query<const engine::transform::GlobalTransform, engine::ecs::With<XrTrackingRoot>>()) {
    (void)e;
    ++roots;
    found = global.matrix;
  }
  if (roots == 1) world.insert_resource(XrRootTransform{*found});
}

void attach_tracker_to_root(World& world) {
  const auto* root = world.get_resource<TrackingRootRes>();
  std::vector<engine::ecs::Entity> added;
  for (auto [e, tracker] : world.query<const XrTracker, engine::ecs::Added<XrTracker>>()) {
    (void)tracker;
    if (!world.children_of(e).empty()) continue;
    added.push_back(e);
  }
  if (!root) return;
  auto commands = world.commands();
  for (const auto e : added) {
    if (e != root->entity) commands.entity(e).set_parent(root->entity);
  }
}

}  // namespace xr_layer
