#pragma once
// The control side of our small OpenXR test runtime. The runtime is a shared object that the
// OpenXR loader finds through XR_RUNTIME_JSON; a test in the same process opens the same file
// with dlopen and reaches the runtime's state through `orvelxr_test_runtime_control`, which
// returns the one Control of the process. A test in another process configures it with the JSON
// file named by ORVELXR_TEST_RUNTIME_CONFIG and reads what it wrote into the folder named by
// "record_dir".
//
// Config JSON (every key optional):
//   "extensions": ["XR_KHR_vulkan_enable2", ...]    offered instance extensions
//   "vulkan": {"min": [1,0,0], "max": [1,3,0]}      graphics requirements
//   "system_name": "..."                             "" for an unnamed system
//   "view_configurations": [2]                       XrViewConfigurationType values
//   "views": [{"width":64,"height":48,"max_width":4096,"max_height":4096}, ...]
//   "blend_modes": [1, 2, 3]                         XrEnvironmentBlendMode values
//   "formats": [43, 37]                              VkFormat values, most preferred first
//   "script": "auto" | "manual"                      session states by themselves, or only
//                                                    through push_session_state
//   "exit_after_frames": 0                           with "auto": after this many ended
//                                                    frames the runtime asks the session to stop
//   "record_dir": "/path"                            calls.txt and frame.ppm are written there
//   "poses": [{"orientation": [x,y,z,w], "position": [x,y,z],
//              "fov": [left,right,up,down]}, ...]    the views xrLocateViews reports
//   "action_script": [{"frame": 5, "action": "right_trigger", "value": 1.0}, ...]
//                                                    action states from the given ended
//                                                    frame on ("value" a number, a bool or
//                                                    [x,y]; a pose action takes
//                                                    "orientation" and "position")
//   "hands": {"left": {"active": true, "position": [x,y,z]}, "right": {...}}
//                                                    joint i of a hand at position +
//                                                    (0, 0.01 i, 0), radius 0.01

#include <openxr/openxr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xr::test_runtime {

/// One view the runtime reports at the next xrLocateViews.
struct ViewPose {
  XrFovf fov{-0.5f, 0.5f, 0.5f, -0.5f};
  XrQuaternionf orientation{0.0f, 0.0f, 0.0f, 1.0f};
  XrVector3f position{0.0f, 0.0f, 0.0f};
};

/// What the last xrEndFrame carried, with the pixels of its projection image.
struct SubmittedFrame {
  XrTime display_time = 0;
  XrEnvironmentBlendMode blend_mode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  std::uint32_t layer_count = 0;
  bool has_projection = false;
  XrCompositionLayerFlags layer_flags = 0;
  std::vector<XrCompositionLayerProjectionView> views;  // next pointers cleared
  std::uint32_t width = 0, height = 0;
  std::int64_t format = 0;  // VkFormat of the swapchain
  /// Four bytes a pixel, rows top down, one entry per array layer (the view's imageArrayIndex).
  std::vector<std::vector<std::uint8_t>> layers;
};

/// The scripted state of one action, by the action's name.
struct ActionValue {
  float value = 0.0f;  // float actions; boolean actions read value > 0.5
  XrVector2f vector{0.0f, 0.0f};
  XrPosef pose{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
  XrSpaceLocationFlags pose_flags =
      XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
      XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
};

inline constexpr std::uint32_t kHandJoints = 26;

/// What xrLocateHandJointsEXT reports for one hand.
struct HandJoints {
  bool active = true;
  std::vector<XrHandJointLocationEXT> joints;      // kHandJoints entries
  std::vector<XrHandJointVelocityEXT> velocities;  // empty: none valid
};

/// Hand joints laid out along +Y from `origin` (joint i 0.01 i above it), all valid and tracked.
inline HandJoints hand_at(XrVector3f origin, bool active) {
  HandJoints hand;
  hand.active = active;
  for (std::uint32_t i = 0; i < kHandJoints; ++i) {
    XrHandJointLocationEXT joint{};
    joint.locationFlags =
        XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
        XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
    joint.pose = {{0.0f, 0.0f, 0.0f, 1.0f},
                  {origin.x, origin.y + 0.01f * static_cast<float>(i), origin.z}};
    joint.radius = 0.01f;
    hand.joints.push_back(joint);
  }
  return hand;
}

/// One suggestion call as the runtime received it.
struct SuggestedProfile {
  std::string profile;
  std::vector<std::pair<XrAction, std::string>> bindings;
};

/// The runtime's state as a test drives and reads it.
class Control {
 public:
  virtual ~Control() = default;
  /// Replaces the configuration (JSON as above) and forgets every call and event; false with
  /// `error` set when the text does not parse. Takes effect for the next instance.
  virtual bool configure(const std::string& json, std::string* error) = 0;
  /// Queues a session-state event for the current session.
  virtual void push_session_state(XrSessionState state) = 0;
  /// Queues any event as it stands (lost events, unknown types, ...).
  virtual void push_event(const XrEventDataBuffer& event) = 0;
  /// The next `times` calls of the function named `function` return `result` without acting.
  virtual void inject_result(const std::string& function, XrResult result, int times = 1) = 0;
  /// The views and the validity flags of the following xrLocateViews calls.
  virtual void set_views(std::vector<ViewPose> views, XrViewStateFlags flags) = 0;
  /// Names of the OpenXR functions called so far, in order.
  virtual std::vector<std::string> calls() const = 0;
  virtual std::optional<SubmittedFrame> last_frame() const = 0;
  /// Frames ended so far.
  virtual std::uint64_t frames_ended() const = 0;

  // ---- actions, spaces, hands, overlays ----
  /// Sets what the named action reports from the next xrSyncActions on.
  virtual void set_action(const std::string& action, ActionValue value) = 0;
  /// Sets what the hand (XR_HAND_LEFT_EXT or XR_HAND_RIGHT_EXT) reports from now on.
  virtual void set_hand(XrHandEXT hand, HandJoints joints) = 0;
  /// The suggestion calls so far, in order.
  virtual std::vector<SuggestedProfile> suggestions() const = 0;
  /// Overlay structures in the chain of the last created session.
  virtual int overlay_structures() const = 0;
};

}  // namespace xr::test_runtime

extern "C" xr::test_runtime::Control* orvelxr_test_runtime_control();
