#include "xr/openxr_layer/features/handtracking.h"

#include <array>
#include <set>

#include "engine/transform/transform.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/log.h"
#include "xr/openxr_layer/result_description.h"
#include "xr/openxr_layer/spaces.h"
#include "xr/xr_layer/camera.h"
#include "xr/xr_layer/session.h"
#include "xr/xr_layer/spaces.h"

namespace openxr_layer {

using engine::ecs::Entity;
using engine::ecs::Maybe;
using engine::ecs::With;
using engine::ecs::World;
using engine::transform::Transform;
using xr_layer::HandBone;
using xr_layer::HandSide;
using xr_layer::kHandBoneCount;
using xr_layer::XrHandBoneEntities;
namespace app = engine::app;

namespace {

constexpr auto kPosition =
    XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
constexpr auto kRotation =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT;

void create_tracker(World& world, Entity tracker, HandSide side) {
  const auto* session = world.get_resource<OxrSession>();
  if (!session) {
    log()->error("unable to get session while creating hand tracker");
    return;
  }
  log()->debug("spawning hand");
  XrHandTrackerCreateInfoEXT info{XR_TYPE_HAND_TRACKER_CREATE_INFO_EXT};
  info.hand = side == HandSide::Left ? XR_HAND_LEFT_EXT : XR_HAND_RIGHT_EXT;
  info.handJointSet = XR_HAND_JOINT_SET_DEFAULT_EXT;
  auto made = std::make_shared<HandTrackerHandle>();
  made->session = session->handle;
  // A layer between us and the runtime may hand out the entry even with the extension off.
  const auto* enabled = world.get_resource<OxrEnabledExtensions>();
  const bool loaded = enabled && enabled->extensions.contains(XR_EXT_HAND_TRACKING_EXTENSION_NAME);
  const auto create = loaded ? session->fns().xrCreateHandTrackerEXT : nullptr;
  const XrResult r =
      create ? create(session->raw(), &info, &made->tracker) : XR_ERROR_EXTENSION_NOT_PRESENT;
  if (XR_SUCCEEDED(r)) {
    world.insert(tracker, OxrHandTracker{std::move(made)});
    return;
  }
  made->tracker = XR_NULL_HANDLE;
  if (r == XR_ERROR_EXTENSION_NOT_PRESENT) {
    log()->warn("Handtracking Extension not loaded, Unable to create Handtracker!");
  } else {
    log()->warn("Error while creating Handtracker: {}", result_description(r));
  }
}

void spawn_default_hands(World& world) {
  log()->debug("spawning default hands");
  std::array<XrHandBoneEntities, 2> hands;
  for (int side = 0; side < 2; ++side) {
    for (std::size_t b = 0; b < kHandBoneCount; ++b) {
      const Entity e = world.spawn(DefaultHandBone{}, OxrSpaceLocationFlags{});
      xr_layer::insert_hand_bone(world, e, static_cast<HandBone>(b));
      if (side == 0) {
        world.insert(e, xr_layer::LeftHand{});
      } else {
        world.insert(e, xr_layer::RightHand{});
      }
      hands[side].joints[b] = e;
    }
  }
  const auto bundle = [](World& w, Entity tracker) { w.insert(tracker, DefaultHandTracker{}); };
  xr_layer::spawn_hand_tracker(world, hands[0], HandSide::Left, bundle);
  xr_layer::spawn_hand_tracker(world, hands[1], HandSide::Right, bundle);
}

void clean_up_default_hands(World& world) {
  std::vector<Entity> gone;
  for (auto [e] : world.query<With<DefaultHandTracker>>()) gone.push_back(e);
  for (auto [e] : world.query<With<DefaultHandBone>>()) gone.push_back(e);
  for (const Entity e : gone) {
    log()->debug("removing default hand entity");
    world.despawn(e);
  }
}

struct Joint {
  Transform* transform;
  xr_layer::XrHandBoneRadius* radius;
  xr_layer::XrVelocity* velocity;
  OxrSpaceLocationFlags* oxr_flags;
  xr_layer::XrSpaceLocationFlags* flags;
  OxrSpaceVelocityFlags* oxr_velocity_flags;
  xr_layer::XrSpaceVelocityFlags* velocity_flags;
  HandBone bone;
};

// All 26 joints, each alive, distinct and with what locating writes; none otherwise.
std::optional<std::array<Joint, kHandBoneCount>> fetch_joints(World& world,
                                                              const XrHandBoneEntities& ids,
                                                              std::string* error) {
  std::set<Entity> seen;
  std::array<Joint, kHandBoneCount> out{};
  for (std::size_t i = 0; i < kHandBoneCount; ++i) {
    const Entity e = ids.joints[i];
    if (!world.is_alive(e) || !seen.insert(e).second) {
      *error = "a joint entity is missing or listed twice";
      return std::nullopt;
    }
    Joint j{world.get_mut<Transform>(e),
            world.get_mut<xr_layer::XrHandBoneRadius>(e),
            world.get_mut<xr_layer::XrVelocity>(e),
            world.get_mut<OxrSpaceLocationFlags>(e),
            world.get_mut<xr_layer::XrSpaceLocationFlags>(e),
            world.get_mut<OxrSpaceVelocityFlags>(e),
            world.get_mut<xr_layer::XrSpaceVelocityFlags>(e),
            HandBone::Palm};
    const auto* bone = world.get<HandBone>(e);
    if (!bone || !j.transform || !j.radius || !j.oxr_flags || !j.flags) {
      *error = "a joint entity lacks its joint components";
      return std::nullopt;
    }
    j.bone = *bone;
    out[i] = j;
  }
  return out;
}

void mark_not_located(World& world, const XrHandBoneEntities& ids) {
  for (const Entity e : ids.joints) {
    if (!world.is_alive(e)) continue;
    if (auto* f = world.get_mut<OxrSpaceLocationFlags>(e)) f->flags = 0;
    if (auto* f = world.get_mut<xr_layer::XrSpaceLocationFlags>(e)) *f = {};
    if (auto* f = world.get_mut<OxrSpaceVelocityFlags>(e)) f->flags = 0;
    if (auto* f = world.get_mut<xr_layer::XrSpaceVelocityFlags>(e)) *f = {};
  }
}

void write_joint(Joint& j, const XrHandJointLocationEXT& location,
                 const XrHandJointVelocityEXT& velocity, bool with_velocities) {
  if (j.velocity) {
    if (!with_velocities) {
      log()->error(
          "somehow got a hand bone with an XrVelocity component, but there are no velocities");
      return;
    }
    if (!j.oxr_velocity_flags || !j.velocity_flags) {
      log()->error(
          "somehow got a hand bone with an XrVelocity component, but without velocity flags");
      return;
    }
    const auto vf = velocity.velocityFlags;
    if (vf & XR_SPACE_VELOCITY_LINEAR_VALID_BIT) {
      j.velocity->linear = {velocity.linearVelocity.x, velocity.linearVelocity.y,
                            velocity.linearVelocity.z};
    }
    if (vf & XR_SPACE_VELOCITY_ANGULAR_VALID_BIT) {
      j.velocity->angular = {velocity.angularVelocity.x, velocity.angularVelocity.y,
                             velocity.angularVelocity.z};
    }
    *j.velocity_flags = {(vf & XR_SPACE_VELOCITY_LINEAR_VALID_BIT) != 0,
                         (vf & XR_SPACE_VELOCITY_ANGULAR_VALID_BIT) != 0};
    j.oxr_velocity_flags->flags = vf;
  }
  j.radius->radius = location.radius;
  const auto lf = location.locationFlags;
  if (lf & XR_SPACE_LOCATION_POSITION_VALID_BIT) {
    const auto& p = location.pose.position;
    j.transform->translation = {p.x, p.y, p.z};
  }
  if (lf & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) {
    // The shared orientation rule: a zero quaternion would otherwise make every child NaN.
    const auto& q = location.pose.orientation;
    j.transform->rotation = xr_layer::orientation_rule(q.x, q.y, q.z, q.w);
  }
  *j.flags = {(lf & kPosition) == kPosition, (lf & kRotation) == kRotation};
  j.oxr_flags->flags = lf;
}

}  // namespace

HandTrackerHandle::~HandTrackerHandle() {
  if (tracker != XR_NULL_HANDLE && session && session->fns().xrDestroyHandTrackerEXT) {
    session->fns().xrDestroyHandTrackerEXT(tracker);
  }
}

void locate_hands(World& world) {
  const auto* session = world.get_resource<OxrSession>();
  const auto* frame = world.get_resource<OxrFrameState>();
  const auto* primary = world.get_resource<XrPrimaryReferenceSpace>();
  if (!session || !frame) return;
  struct Tracker {
    XrHandTrackerEXT handle;
    XrSpace base;
    XrHandBoneEntities joints;
  };
  std::vector<Tracker> trackers;
  for (auto [e, tracker, base, joints] :
       world.query<const OxrHandTracker, Maybe<const xr_layer::XrReferenceSpace>,
                   const XrHandBoneEntities>()) {
    (void)e;
    const XrSpace base_space = base ? reinterpret_cast<XrSpace>(base->space.handle)
                                    : (primary ? primary->raw() : XR_NULL_HANDLE);
    trackers.push_back({tracker.handle->tracker, base_space, joints});
  }
  for (const auto& t : trackers) {
    bool with_velocities = false;
    for (const Entity e : t.joints.joints) {
      with_velocities |= world.is_alive(e) && world.has<xr_layer::XrVelocity>(e) &&
                         world.has<HandBone>(e) && world.has<OxrSpaceLocationFlags>(e);
    }
    // Fixed arrays of the joint set's size: the runtime writes into nothing larger.
    std::array<XrHandJointLocationEXT, kHandBoneCount> locations{};
    std::array<XrHandJointVelocityEXT, kHandBoneCount> velocities{};
    XrHandJointVelocitiesEXT velocity_list{XR_TYPE_HAND_JOINT_VELOCITIES_EXT};
    velocity_list.jointCount = kHandBoneCount;
    velocity_list.jointVelocities = velocities.data();
    XrHandJointLocationsEXT location_list{XR_TYPE_HAND_JOINT_LOCATIONS_EXT};
    location_list.next = with_velocities ? &velocity_list : nullptr;
    location_list.jointCount = kHandBoneCount;
    location_list.jointLocations = locations.data();
    XrHandJointsLocateInfoEXT info{XR_TYPE_HAND_JOINTS_LOCATE_INFO_EXT};
    info.baseSpace = t.base;
    info.time = frame->predicted_display_time;
    const auto locate = session->fns().xrLocateHandJointsEXT;
    const XrResult r =
        locate ? locate(t.handle, &info, &location_list) : XR_ERROR_EXTENSION_NOT_PRESENT;
    if (XR_FAILED(r)) {
      if (r == XR_ERROR_EXTENSION_NOT_PRESENT) {
        log()->error("HandTracking Extension not loaded");
      } else {
        log()->warn("Error while locating hand joints: {}", result_description(r));
      }
      mark_not_located(world, t.joints);
      continue;
    }
    if (!location_list.isActive) {
      mark_not_located(world, t.joints);
      continue;
    }
    std::string error;
    auto joints = fetch_joints(world, t.joints, &error);
    if (!joints) {
      log()->warn("unable to get entities, {}", error);
      continue;
    }
    for (auto& j : *joints) {
      const auto b = static_cast<std::size_t>(j.bone);
      if (b >= kHandBoneCount) continue;
      write_joint(j, locations[b], velocities[b], with_velocities);
    }
  }
}

void HandTrackingPlugin::build(app::App& app) {
  app.add_systems(app::PreUpdate, app::system(locate_hands)
                                      .named("locate_hands")
                                      .after("add_oxr_space_flags")
                                      .run_if(openxr_session_running));
  app.add_systems(app::Startup, app::system([](World& world) {
                                  world.insert_resource(
                                      xr_layer::SpawnHandTrackerCommandExecutor{create_tracker});
                                }).run_if(openxr_session_available));
  if (!default_hands) return;
  app.add_systems(xr_layer::XrSessionCreated, spawn_default_hands);
  app.add_systems(xr_layer::XrPreDestroySession, clean_up_default_hands);
}

}  // namespace openxr_layer
