#pragma once
// Located spaces: every entity with an XrSpace gets its transform (and velocity) from the runtime
// once a frame, against its own reference space or the primary one. Spaces that must outlive the
// wrapper that made them are kept alive by replacing the instance table's xrDestroySpace with a
// function that skips them until an XrDestroySpace message destroys them for real.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/app/app.h"
#include "xr/openxr_layer/resources.h"
#include "xr/xr_layer/spaces.h"

namespace openxr_layer {

/// The raw flags of the last successful location.
struct OxrSpaceLocationFlags {
  std::uint64_t flags = 0;
};
struct OxrSpaceVelocityFlags {
  std::uint64_t flags = 0;
};

class OxrSpatialPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

class OxrSpacePatchingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Installs the destroy replacement in the instance's table (once a process; again replaces the
/// kept set with an empty one).
void patch_destroy_space(OxrInstance& instance);
/// The replacement: skips kept-alive handles, else calls the saved function. Never throws.
XRAPI_ATTR XrResult XRAPI_CALL patched_destroy_space(XrSpace space) noexcept;
/// Records the wrapper's handle as kept alive, releases the wrapper and returns the handle; none
/// (the wrapper released as usual, logged) before the replacement is installed.
std::optional<xr_layer::XrSpace> keep_space_alive(std::shared_ptr<SpaceHandle> wrapper);
/// Forgets a kept handle and destroys it through the instance's table.
XrResult destroy_space(const OxrInstance& instance, xr_layer::XrSpace space);

/// Locates every space entity (PreUpdate, while the session runs).
void update_space_transforms(engine::ecs::World& world);

}  // namespace openxr_layer
