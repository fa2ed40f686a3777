// Action sets, actions, suggested bindings, attaching and syncing, action states and spaces, and
// the hand-tracking extension. Action states are what the test scripted, by action name; a
// scripted step takes effect at the first sync after its frame has ended.

#include <cstring>

#include "xr/test_runtime/runtime_state.h"

namespace xr::test_runtime {
namespace {

bool session_known(const State& s, XrSession session) { return s.sessions.count(session) > 0; }

// Names are NUL-terminated within their fixed fields.
bool bounded_name(const char* text, std::size_t size) {
  return std::memchr(text, '\0', size) != nullptr && text[0] != '\0';
}

XRAPI_ATTR XrResult XRAPI_CALL create_action_set(XrInstance instance,
                                                 const XrActionSetCreateInfo* info,
                                                 XrActionSet* out) {
  ORVELXR_RUNTIME_ENTER("xrCreateActionSet");
  if (instance != s.instance || !info || !out) return XR_ERROR_HANDLE_INVALID;
  if (!bounded_name(info->actionSetName, sizeof info->actionSetName) ||
      !bounded_name(info->localizedActionSetName, sizeof info->localizedActionSetName)) {
    return XR_ERROR_NAME_INVALID;
  }
  const auto handle = s.make_handle<XrActionSet>();
  s.action_sets.emplace(handle, ActionSet{info->actionSetName});
  *out = handle;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_action_set(XrActionSet set) {
  ORVELXR_RUNTIME_ENTER("xrDestroyActionSet");
  if (!s.action_sets.erase(set)) return XR_ERROR_HANDLE_INVALID;
  std::erase_if(s.actions, [&](const auto& a) { return a.second.set == set; });
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_action(XrActionSet set, const XrActionCreateInfo* info,
                                             XrAction* out) {
  ORVELXR_RUNTIME_ENTER("xrCreateAction");
  auto it = s.action_sets.find(set);
  if (it == s.action_sets.end() || !info || !out) return XR_ERROR_HANDLE_INVALID;
  if (it->second.attached) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
  if (!bounded_name(info->actionName, sizeof info->actionName)) return XR_ERROR_NAME_INVALID;
  const auto handle = s.make_handle<XrAction>();
  s.actions.emplace(handle, Action{set, info->actionName, info->actionType});
  *out = handle;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_action(XrAction action) {
  ORVELXR_RUNTIME_ENTER("xrDestroyAction");
  return s.actions.erase(action) ? XR_SUCCESS : XR_ERROR_HANDLE_INVALID;
}

const std::string* path_text(const State& s, XrPath path) {
  for (const auto& [text, p] : s.paths) {
    if (p == path) return &text;
  }
  return nullptr;
}

XRAPI_ATTR XrResult XRAPI_CALL suggest_bindings(XrInstance instance,
                                                const XrInteractionProfileSuggestedBinding* info) {
  ORVELXR_RUNTIME_ENTER("xrSuggestInteractionProfileBindings");
  if (instance != s.instance || !info) return XR_ERROR_HANDLE_INVALID;
  const std::string* profile = path_text(s, info->interactionProfile);
  if (!profile) return XR_ERROR_PATH_INVALID;
  if (profile->rfind("/interaction_profiles/", 0) != 0) return XR_ERROR_PATH_UNSUPPORTED;
  if (info->countSuggestedBindings == 0 || !info->suggestedBindings) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  SuggestedProfile record{*profile, {}};
  for (std::uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
    const auto& b = info->suggestedBindings[i];
    auto action = s.actions.find(b.action);
    if (action == s.actions.end()) return XR_ERROR_HANDLE_INVALID;
    if (s.action_sets[action->second.set].attached) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
    const std::string* binding = path_text(s, b.binding);
    if (!binding) return XR_ERROR_PATH_INVALID;
    if (binding->rfind("/user/hand/", 0) != 0) return XR_ERROR_PATH_UNSUPPORTED;
    record.bindings.emplace_back(b.action, *binding);
  }
  s.suggestions.push_back(std::move(record));
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL attach_action_sets(XrSession session,
                                                  const XrSessionActionSetsAttachInfo* info) {
  ORVELXR_RUNTIME_ENTER("xrAttachSessionActionSets");
  if (!session_known(s, session) || !info) return XR_ERROR_HANDLE_INVALID;
  for (std::uint32_t i = 0; i < info->countActionSets; ++i) {
    auto it = s.action_sets.find(info->actionSets[i]);
    if (it == s.action_sets.end()) return XR_ERROR_HANDLE_INVALID;
    if (it->second.attached) return XR_ERROR_ACTIONSETS_ALREADY_ATTACHED;
  }
  for (std::uint32_t i = 0; i < info->countActionSets; ++i) {
    s.action_sets[info->actionSets[i]].attached = true;
  }
  return XR_SUCCESS;
}

void apply_script(State& s) {
  for (const auto& step : s.config.action_script) {
    if (step.frame <= s.frames_ended) s.action_values[step.action] = step.value;
  }
}

XRAPI_ATTR XrResult XRAPI_CALL sync_actions(XrSession session, const XrActionsSyncInfo* info) {
  ORVELXR_RUNTIME_ENTER("xrSyncActions");
  if (!session_known(s, session) || !info) return XR_ERROR_HANDLE_INVALID;
  for (std::uint32_t i = 0; i < info->countActiveActionSets; ++i) {
    auto it = s.action_sets.find(info->activeActionSets[i].actionSet);
    if (it == s.action_sets.end()) return XR_ERROR_HANDLE_INVALID;
    if (!it->second.attached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  }
  apply_script(s);
  s.synced = true;
  const auto& states = s.sessions.begin()->second;
  return states.state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
}

// The action a get-state call names, when it is attached and of the type asked for.
XrResult find_action(const State& s, XrSession session, const XrActionStateGetInfo* info,
                     XrActionType type, const ActionValue** value) {
  if (!session_known(s, session) || !info) return XR_ERROR_HANDLE_INVALID;
  auto it = s.actions.find(info->action);
  if (it == s.actions.end()) return XR_ERROR_HANDLE_INVALID;
  if (!s.action_sets.at(it->second.set).attached) return XR_ERROR_ACTIONSET_NOT_ATTACHED;
  if (it->second.type != type) return XR_ERROR_ACTION_TYPE_MISMATCH;
  static const ActionValue idle;
  auto v = s.action_values.find(it->second.name);
  *value = v == s.action_values.end() ? &idle : &v->second;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_float(XrSession session, const XrActionStateGetInfo* info,
                                         XrActionStateFloat* out) {
  ORVELXR_RUNTIME_ENTER("xrGetActionStateFloat");
  const ActionValue* v = nullptr;
  if (auto r = find_action(s, session, info, XR_ACTION_TYPE_FLOAT_INPUT, &v); XR_FAILED(r)) {
    return r;
  }
  out->currentState = v->value;
  out->isActive = s.synced;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_boolean(XrSession session, const XrActionStateGetInfo* info,
                                           XrActionStateBoolean* out) {
  ORVELXR_RUNTIME_ENTER("xrGetActionStateBoolean");
  const ActionValue* v = nullptr;
  if (auto r = find_action(s, session, info, XR_ACTION_TYPE_BOOLEAN_INPUT, &v); XR_FAILED(r)) {
    return r;
  }
  out->currentState = v->value > 0.5f ? XR_TRUE : XR_FALSE;
  out->isActive = s.synced;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_vector2(XrSession session, const XrActionStateGetInfo* info,
                                           XrActionStateVector2f* out) {
  ORVELXR_RUNTIME_ENTER("xrGetActionStateVector2f");
  const ActionValue* v = nullptr;
  if (auto r = find_action(s, session, info, XR_ACTION_TYPE_VECTOR2F_INPUT, &v); XR_FAILED(r)) {
    return r;
  }
  out->currentState = v->vector;
  out->isActive = s.synced;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_pose(XrSession session, const XrActionStateGetInfo* info,
                                        XrActionStatePose* out) {
  ORVELXR_RUNTIME_ENTER("xrGetActionStatePose");
  const ActionValue* v = nullptr;
  if (auto r = find_action(s, session, info, XR_ACTION_TYPE_POSE_INPUT, &v); XR_FAILED(r)) {
    return r;
  }
  out->isActive = s.synced;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL create_action_space(XrSession session,
                                                   const XrActionSpaceCreateInfo* info,
                                                   XrSpace* out) {
  ORVELXR_RUNTIME_ENTER("xrCreateActionSpace");
  if (!session_known(s, session) || !info || !out) return XR_ERROR_HANDLE_INVALID;
  auto it = s.actions.find(info->action);
  if (it == s.actions.end()) return XR_ERROR_HANDLE_INVALID;
  if (it->second.type != XR_ACTION_TYPE_POSE_INPUT) return XR_ERROR_ACTION_TYPE_MISMATCH;
  const auto space = s.make_handle<XrSpace>();
  s.spaces.emplace(space, XR_REFERENCE_SPACE_TYPE_MAX_ENUM);
  s.action_spaces.emplace(space, info->action);
  *out = space;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL current_profile(XrSession session, XrPath,
                                               XrInteractionProfileState* out) {
  ORVELXR_RUNTIME_ENTER("xrGetCurrentInteractionProfile");
  if (!session_known(s, session) || !out) return XR_ERROR_HANDLE_INVALID;
  out->interactionProfile = XR_NULL_PATH;
  if (!s.suggestions.empty()) {
    out->interactionProfile = s.paths.at(s.suggestions.back().profile);
  }
  return XR_SUCCESS;
}

// ---- hand tracking ----

XRAPI_ATTR XrResult XRAPI_CALL create_hand_tracker(XrSession session,
                                                   const XrHandTrackerCreateInfoEXT* info,
                                                   XrHandTrackerEXT* out) {
  ORVELXR_RUNTIME_ENTER("xrCreateHandTrackerEXT");
  if (!s.enabled(XR_EXT_HAND_TRACKING_EXTENSION_NAME)) return XR_ERROR_FUNCTION_UNSUPPORTED;
  if (!session_known(s, session) || !info || !out) return XR_ERROR_HANDLE_INVALID;
  if (info->hand != XR_HAND_LEFT_EXT && info->hand != XR_HAND_RIGHT_EXT) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  const auto handle = s.make_handle<XrHandTrackerEXT>();
  s.hand_trackers.emplace(handle, info->hand);
  *out = handle;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_hand_tracker(XrHandTrackerEXT tracker) {
  ORVELXR_RUNTIME_ENTER("xrDestroyHandTrackerEXT");
  return s.hand_trackers.erase(tracker) ? XR_SUCCESS : XR_ERROR_HANDLE_INVALID;
}

XRAPI_ATTR XrResult XRAPI_CALL locate_hand_joints(XrHandTrackerEXT tracker,
                                                  const XrHandJointsLocateInfoEXT* info,
                                                  XrHandJointLocationsEXT* out) {
  ORVELXR_RUNTIME_ENTER("xrLocateHandJointsEXT");
  auto it = s.hand_trackers.find(tracker);
  if (it == s.hand_trackers.end() || !info || !out) return XR_ERROR_HANDLE_INVALID;
  if (!s.spaces.count(info->baseSpace)) return XR_ERROR_HANDLE_INVALID;
  if (info->time <= 0) return XR_ERROR_TIME_INVALID;
  if (out->jointCount != kHandJoints || !out->jointLocations) return XR_ERROR_VALIDATION_FAILURE;
  auto hand = s.hands.find(it->second);
  if (hand == s.hands.end() || !hand->second.active) {
    out->isActive = XR_FALSE;
    return XR_SUCCESS;
  }
  out->isActive = XR_TRUE;
  for (std::uint32_t i = 0; i < kHandJoints; ++i) {
    out->jointLocations[i] = hand->second.joints.at(i);
  }
  for (auto* h = static_cast<XrBaseOutStructure*>(out->next); h; h = h->next) {
    if (h->type != XR_TYPE_HAND_JOINT_VELOCITIES_EXT) continue;
    auto* v = reinterpret_cast<XrHandJointVelocitiesEXT*>(h);
    if (v->jointCount != kHandJoints || !v->jointVelocities) return XR_ERROR_VALIDATION_FAILURE;
    for (std::uint32_t i = 0; i < kHandJoints; ++i) {
      v->jointVelocities[i] = i < hand->second.velocities.size() ? hand->second.velocities[i]
                                                                 : XrHandJointVelocityEXT{};
    }
  }
  return XR_SUCCESS;
}

}  // namespace

std::optional<std::pair<XrPosef, XrSpaceLocationFlags>> action_space_pose(const State& s,
                                                                          XrSpace space) {
  auto it = s.action_spaces.find(space);
  if (it == s.action_spaces.end()) return std::nullopt;
  auto action = s.actions.find(it->second);
  if (action == s.actions.end()) return std::pair{XrPosef{{0, 0, 0, 1}, {0, 0, 0}}, 0ull};
  auto v = s.action_values.find(action->second.name);
  if (v == s.action_values.end()) return std::pair{XrPosef{{0, 0, 0, 1}, {0, 0, 0}}, 0ull};
  return std::pair{v->second.pose, v->second.pose_flags};
}

PFN_xrVoidFunction action_function(const std::string& name) {
  static const std::map<std::string, PFN_xrVoidFunction> table = {
      {"xrCreateActionSet", reinterpret_cast<PFN_xrVoidFunction>(&create_action_set)},
      {"xrDestroyActionSet", reinterpret_cast<PFN_xrVoidFunction>(&destroy_action_set)},
      {"xrCreateAction", reinterpret_cast<PFN_xrVoidFunction>(&create_action)},
      {"xrDestroyAction", reinterpret_cast<PFN_xrVoidFunction>(&destroy_action)},
      {"xrSuggestInteractionProfileBindings",
       reinterpret_cast<PFN_xrVoidFunction>(&suggest_bindings)},
      {"xrAttachSessionActionSets", reinterpret_cast<PFN_xrVoidFunction>(&attach_action_sets)},
      {"xrSyncActions", reinterpret_cast<PFN_xrVoidFunction>(&sync_actions)},
      {"xrGetActionStateFloat", reinterpret_cast<PFN_xrVoidFunction>(&get_float)},
      {"xrGetActionStateBoolean", reinterpret_cast<PFN_xrVoidFunction>(&get_boolean)},
      {"xrGetActionStateVector2f", reinterpret_cast<PFN_xrVoidFunction>(&get_vector2)},
      {"xrGetActionStatePose", reinterpret_cast<PFN_xrVoidFunction>(&get_pose)},
      {"xrCreateActionSpace", reinterpret_cast<PFN_xrVoidFunction>(&create_action_space)},
      {"xrGetCurrentInteractionProfile", reinterpret_cast<PFN_xrVoidFunction>(&current_profile)},
      {"xrCreateHandTrackerEXT", reinterpret_cast<PFN_xrVoidFunction>(&create_hand_tracker)},
      {"xrDestroyHandTrackerEXT", reinterpret_cast<PFN_xrVoidFunction>(&destroy_hand_tracker)},
      {"xrLocateHandJointsEXT", reinterpret_cast<PFN_xrVoidFunction>(&locate_hand_joints)},
  };
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace xr::test_runtime
