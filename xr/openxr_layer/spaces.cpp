#include "xr/openxr_layer/spaces.h"

#include <mutex>
#include <set>

#include "engine/transform/transform.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/log.h"
#include "xr/openxr_layer/result_description.h"
#include "xr/xr_layer/camera.h"
#include "xr/xr_layer/session.h"

namespace openxr_layer {

using engine::ecs::Entity;
using engine::ecs::Maybe;
using engine::ecs::With;
using engine::ecs::Without;
using engine::ecs::World;
using engine::transform::Transform;
namespace app = engine::app;

namespace {

// Two process-wide values, each behind its own lock; no path holds both.
std::mutex kept_mutex;
std::optional<std::set<std::uint64_t>> kept_alive_spaces;
std::mutex saved_mutex;
PFN_xrDestroySpace saved_destroy_space = nullptr;

std::uint64_t raw(XrSpace space) { return reinterpret_cast<std::uint64_t>(space); }
XrSpace handle(xr_layer::XrSpace space) { return reinterpret_cast<XrSpace>(space.handle); }

// The OpenXR side of the location flags, which the engine side does not know of.
void add_oxr_flags(World& world) {
  for (auto [e] :
       world.query<With<xr_layer::XrSpaceLocationFlags>, Without<OxrSpaceLocationFlags>>()) {
    world.insert(e, OxrSpaceLocationFlags{});
  }
  for (auto [e] :
       world.query<With<xr_layer::XrSpaceVelocityFlags>, Without<OxrSpaceVelocityFlags>>()) {
    world.insert(e, OxrSpaceVelocityFlags{});
  }
}

void destroy_space_event(World& world) {
  const auto* instance = world.get_resource<OxrInstance>();
  if (!instance) return;
  for (const auto& m : world.read_messages<xr_layer::XrDestroySpace>()) {
    if (const XrResult r = destroy_space(*instance, m.space); XR_FAILED(r)) {
      log()->warn("error while destroying space: {}", result_description(r));
    }
  }
}

void drop_reference_spaces(World& world) {
  std::vector<Entity> holders;
  for (auto [e] : world.query<With<xr_layer::XrReferenceSpace>>()) holders.push_back(e);
  for (const Entity e : holders) world.remove<xr_layer::XrReferenceSpace>(e);
}

}  // namespace

XRAPI_ATTR XrResult XRAPI_CALL patched_destroy_space(XrSpace space) noexcept {
  try {
    {
      std::lock_guard lock(kept_mutex);
      if (kept_alive_spaces && kept_alive_spaces->count(raw(space))) {
        log()->info("Inject Worked, not destroying space");
        return XR_SUCCESS;
      }
    }
    std::lock_guard lock(saved_mutex);
    if (!saved_destroy_space) return XR_ERROR_FUNCTION_UNSUPPORTED;
    return saved_destroy_space(space);
  } catch (...) {
    return XR_ERROR_RUNTIME_FAILURE;
  }
}

void patch_destroy_space(OxrInstance& instance) {
  {
    std::lock_guard lock(kept_mutex);
    kept_alive_spaces.emplace();
  }
  auto& table = instance.handle->fns;
  if (table.xrDestroySpace == &patched_destroy_space) return;
  {
    std::lock_guard lock(saved_mutex);
    saved_destroy_space = table.xrDestroySpace;
  }
  table.xrDestroySpace = &patched_destroy_space;
}

std::optional<xr_layer::XrSpace> keep_space_alive(std::shared_ptr<SpaceHandle> wrapper) {
  if (!wrapper) return std::nullopt;
  const xr_layer::XrSpace kept{raw(wrapper->space)};
  {
    std::lock_guard lock(kept_mutex);
    if (!kept_alive_spaces) {
      log()->error("keep_space_alive called before the destroy replacement was installed");
      return std::nullopt;
    }
    kept_alive_spaces->insert(kept.handle);
  }
  wrapper.reset();
  return kept;
}

XrResult destroy_space(const OxrInstance& instance, xr_layer::XrSpace space) {
  {
    std::lock_guard lock(kept_mutex);
    if (kept_alive_spaces) kept_alive_spaces->erase(space.handle);
  }
  if (!instance.fns().xrDestroySpace) return XR_ERROR_FUNCTION_UNSUPPORTED;
  return instance.fns().xrDestroySpace(handle(space));
}

void update_space_transforms(World& world) {
  const auto* session = world.get_resource<OxrSession>();
  const auto* primary = world.get_resource<XrPrimaryReferenceSpace>();
  const auto* frame = world.get_resource<OxrFrameState>();
  if (!session || !frame || !session->fns().xrLocateSpace) return;
  const XrSpace primary_space = primary ? primary->raw() : XR_NULL_HANDLE;
  const XrTime time = frame->predicted_display_time;
  for (auto [e, transform, space, oxr_flags, flags, velocity, base, oxr_velocity_flags,
             velocity_flags] :
       world.query<Transform, const xr_layer::XrSpace, OxrSpaceLocationFlags,
                   xr_layer::XrSpaceLocationFlags, Maybe<xr_layer::XrVelocity>,
                   Maybe<const xr_layer::XrReferenceSpace>, Maybe<OxrSpaceVelocityFlags>,
                   Maybe<xr_layer::XrSpaceVelocityFlags>>()) {
    (void)e;
    const XrSpace base_space = base ? handle(base->space) : primary_space;
    XrSpaceVelocity located_velocity{XR_TYPE_SPACE_VELOCITY};
    XrSpaceLocation location{XR_TYPE_SPACE_LOCATION};
    if (velocity) location.next = &located_velocity;
    if (XR_FAILED(session->fns().xrLocateSpace(handle(space), base_space, time, &location))) {
      continue;
    }
    if (velocity) {
      const auto vf = located_velocity.velocityFlags;
      if (vf & XR_SPACE_VELOCITY_LINEAR_VALID_BIT) {
        const auto& l = located_velocity.linearVelocity;
        velocity->linear = {l.x, l.y, l.z};
      }
      if (vf & XR_SPACE_VELOCITY_ANGULAR_VALID_BIT) {
        const auto& a = located_velocity.angularVelocity;
        velocity->angular = {a.x, a.y, a.z};
      }
      // Only this entity is left as it stands: the others are still located.
      if (!oxr_velocity_flags) {
        log()->error("XrVelocity without OxrSpaceVelocityFlags");
        continue;
      }
      if (!velocity_flags) {
        log()->error("XrVelocity without XrSpaceVelocityFlags");
        continue;
      }
      oxr_velocity_flags->flags = vf;
      velocity_flags->linear_valid = (vf & XR_SPACE_VELOCITY_LINEAR_VALID_BIT) != 0;
      velocity_flags->angular_valid = (vf & XR_SPACE_VELOCITY_ANGULAR_VALID_BIT) != 0;
    }
    const auto lf = location.locationFlags;
    if (lf & XR_SPACE_LOCATION_POSITION_VALID_BIT) {
      const auto& p = location.pose.position;
      transform.translation = {p.x, p.y, p.z};
    }
    if (lf & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) {
      const auto& q = location.pose.orientation;
      transform.rotation = xr_layer::orientation_rule(q.x, q.y, q.z, q.w);
    }
    oxr_flags.flags = lf;
    constexpr auto kPosition =
        XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
    constexpr auto kRotation =
        XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT;
    flags.position_tracked = (lf & kPosition) == kPosition;
    flags.rotation_tracked = (lf & kRotation) == kRotation;
  }
}

void OxrSpatialPlugin::build(app::App& app) {
  app.add_message<xr_layer::XrDestroySpace>();
  app.add_systems(xr_layer::XrFirst, app::system(destroy_space_event)
                                         .named("destroy_space_event")
                                         .before("poll_events")
                                         .run_if(openxr_session_available));
  app.add_systems(xr_layer::XrFirst, app::system(add_oxr_flags).named("add_oxr_space_flags"));
  app.add_systems(
      app::PreUpdate,
      app::system(add_oxr_flags).named("add_oxr_space_flags").before(xr_layer::kXrSpaceSyncSet));
  app.add_systems(app::PreUpdate, app::system(update_space_transforms)
                                      .named(xr_layer::kXrSpaceSyncSet)
                                      .run_if(openxr_session_running));
  app.add_systems(xr_layer::XrPreDestroySession, drop_reference_spaces);
}

void OxrSpacePatchingPlugin::build(app::App& app) {
  app.add_systems(app::Startup, app::system([](World& world) {
                                  if (auto* instance = world.get_resource_mut<OxrInstance>()) {
                                    patch_destroy_space(*instance);
                                  }
                                }).run_if(openxr_session_available));
}

}  // namespace openxr_layer
