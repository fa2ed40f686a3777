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

#include <openxr/openxr.h>

#include <cstdint>
#include <optional>
#include <string>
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
};

}  // namespace xr::test_runtime

extern "C" xr::test_runtime::Control* orvelxr_test_runtime_control();
