#include "xr/openxr_layer/action_objects.h"

#include <cstring>

namespace openxr_layer {

namespace {

bool copy_name(char* out, std::size_t size, const std::string& name) {
  if (name.empty() || name.size() >= size || name.find('\0') != std::string::npos) return false;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace

// Destroying the instance destroys its action sets and actions with it (and may unload the
// runtime), so a handle that outlives its instance's release has nothing left to destroy.
ActionSetHandle::~ActionSetHandle() {
  if (set != XR_NULL_HANDLE && instance && instance->instance != XR_NULL_HANDLE &&
      instance->fns.xrDestroyActionSet) {
    instance->fns.xrDestroyActionSet(set);
  }
}

ActionHandle::~ActionHandle() {
  if (action != XR_NULL_HANDLE && set && set->instance &&
      set->instance->instance != XR_NULL_HANDLE && set->instance->fns.xrDestroyAction) {
    set->instance->fns.xrDestroyAction(action);
  }
}

tl::expected<std::shared_ptr<ActionSetHandle>, XrResult> create_action_set(
    const OxrInstance& instance, const std::string& name, const std::string& localized,
    std::uint32_t priority) {
  XrActionSetCreateInfo info{XR_TYPE_ACTION_SET_CREATE_INFO};
  if (!copy_name(info.actionSetName, sizeof info.actionSetName, name)) {
    return tl::unexpected(XR_ERROR_NAME_INVALID);
  }
  if (!copy_name(info.localizedActionSetName, sizeof info.localizedActionSetName, localized)) {
    return tl::unexpected(XR_ERROR_LOCALIZED_NAME_INVALID);
  }
  info.priority = priority;
  if (!instance.fns().xrCreateActionSet) return tl::unexpected(XR_ERROR_FUNCTION_UNSUPPORTED);
  auto made = std::make_shared<ActionSetHandle>();
  made->instance = instance.handle;
  if (const XrResult r = instance.fns().xrCreateActionSet(instance.raw(), &info, &made->set);
      XR_FAILED(r)) {
    made->set = XR_NULL_HANDLE;
    return tl::unexpected(r);
  }
  return made;
}

tl::expected<std::shared_ptr<ActionHandle>, XrResult> create_action(
    const std::shared_ptr<ActionSetHandle>& set, const std::string& name,
    const std::string& localized, XrActionType type) {
  XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
  if (!copy_name(info.actionName, sizeof info.actionName, name)) {
    return tl::unexpected(XR_ERROR_NAME_INVALID);
  }
  if (!copy_name(info.localizedActionName, sizeof info.localizedActionName, localized)) {
    return tl::unexpected(XR_ERROR_LOCALIZED_NAME_INVALID);
  }
  info.actionType = type;
  const auto& fns = set->instance->fns;
  if (!fns.xrCreateAction) return tl::unexpected(XR_ERROR_FUNCTION_UNSUPPORTED);
  auto made = std::make_shared<ActionHandle>();
  made->set = set;
  made->type = type;
  if (const XrResult r = fns.xrCreateAction(set->set, &info, &made->action); XR_FAILED(r)) {
    made->action = XR_NULL_HANDLE;
    return tl::unexpected(r);
  }
  return made;
}

tl::expected<std::shared_ptr<SpaceHandle>, XrResult> create_action_space(
    const OxrSession& session, const std::shared_ptr<ActionHandle>& action) {
  XrActionSpaceCreateInfo info{XR_TYPE_ACTION_SPACE_CREATE_INFO};
  info.action = action->action;
  info.subactionPath = XR_NULL_PATH;
  info.poseInActionSpace.orientation.w = 1.0f;
  if (!session.fns().xrCreateActionSpace) return tl::unexpected(XR_ERROR_FUNCTION_UNSUPPORTED);
  auto made = std::make_shared<ActionSpaceHandle>();
  made->session = session.handle;
  made->action = action;
  if (const XrResult r = session.fns().xrCreateActionSpace(session.raw(), &info, &made->space);
      XR_FAILED(r)) {
    made->space = XR_NULL_HANDLE;
    return tl::unexpected(r);
  }
  return made;
}

}  // namespace openxr_layer
