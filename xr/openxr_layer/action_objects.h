#pragma once
// Action sets, actions and action spaces as shared objects: each releases its handle when its
// last holder lets go, and keeps what it was made from alive.

#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "xr/openxr_layer/resources.h"

namespace openxr_layer {

struct ActionSetHandle {
  std::shared_ptr<InstanceHandle> instance;
  XrActionSet set = XR_NULL_HANDLE;
  ActionSetHandle() = default;
  ActionSetHandle(const ActionSetHandle&) = delete;
  ActionSetHandle& operator=(const ActionSetHandle&) = delete;
  ~ActionSetHandle();
};

struct ActionHandle {
  std::shared_ptr<ActionSetHandle> set;
  XrAction action = XR_NULL_HANDLE;
  XrActionType type = XR_ACTION_TYPE_FLOAT_INPUT;
  ActionHandle() = default;
  ActionHandle(const ActionHandle&) = delete;
  ActionHandle& operator=(const ActionHandle&) = delete;
  ~ActionHandle();
};

/// An action space also holds its action.
struct ActionSpaceHandle : SpaceHandle {
  std::shared_ptr<ActionHandle> action;
};

/// Names longer than their fixed fields (63 and 127 bytes) are refused before the runtime sees
/// them, with XR_ERROR_NAME_INVALID or XR_ERROR_LOCALIZED_NAME_INVALID.
tl::expected<std::shared_ptr<ActionSetHandle>, XrResult> create_action_set(
    const OxrInstance& instance, const std::string& name, const std::string& localized,
    std::uint32_t priority);
tl::expected<std::shared_ptr<ActionHandle>, XrResult> create_action(
    const std::shared_ptr<ActionSetHandle>& set, const std::string& name,
    const std::string& localized, XrActionType type);
/// A space that follows a pose action, identity pose, no subaction path.
tl::expected<std::shared_ptr<SpaceHandle>, XrResult> create_action_space(
    const OxrSession& session, const std::shared_ptr<ActionHandle>& action);

}  // namespace openxr_layer
