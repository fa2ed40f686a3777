#pragma once
// The test runtime's one process-wide state: its configuration, the objects the application
// made, the event queue, the fake clock and the record of calls. Every entry point takes the
// lock for its whole call.

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>
#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "xr/test_runtime/control.h"

namespace xr::test_runtime {

struct ViewConfig {
  std::uint32_t width = 64, height = 48;
  std::uint32_t max_width = 4096, max_height = 4096;
};

struct Config {
  std::vector<std::string> extensions = {"XR_KHR_vulkan_enable2", "XR_KHR_vulkan_enable",
                                         "XR_EXT_hand_tracking"};
  XrVersion vulkan_min = XR_MAKE_VERSION(1, 0, 0);
  XrVersion vulkan_max = XR_MAKE_VERSION(1, 3, 0);
  std::string system_name = "OrvelXR test system";
  std::vector<XrViewConfigurationType> view_configurations = {
      XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
  std::vector<ViewConfig> views = {ViewConfig{}, ViewConfig{}};
  std::vector<XrEnvironmentBlendMode> blend_modes = {XR_ENVIRONMENT_BLEND_MODE_OPAQUE};
  std::vector<std::int64_t> formats = {VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_R8G8B8A8_UNORM};
  bool auto_script = true;
  std::uint64_t exit_after_frames = 0;
  std::string record_dir;
  std::optional<std::vector<ViewPose>> poses;  // the views xrLocateViews reports
  struct ScriptStep {
    std::uint64_t frame = 0;
    std::string action;
    ActionValue value;
  };
  std::vector<ScriptStep> action_script;  // in file order
  std::map<XrHandEXT, HandJoints> hands;
};

/// Parses the config JSON; unknown keys are ignored.
bool parse_config(const std::string& json, Config& out, std::string* error);

// Counts the runtime hands out are bounded; the application reads them into its own arrays.
inline constexpr std::uint32_t kImageCount = 3;
inline constexpr XrDuration kFramePeriod = 11'111'111;  // 90 Hz, in nanoseconds

struct VulkanBinding {
  PFN_vkGetInstanceProcAddr get_instance_proc = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  std::uint32_t queue_family = 0;
  std::uint32_t queue_index = 0;
};

struct SwapchainImage {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  bool initialised = false;  // moved to COLOR_ATTACHMENT_OPTIMAL at its first acquire
};

struct Swapchain {
  XrSwapchainCreateInfo info{};
  std::vector<SwapchainImage> images;
  std::deque<std::uint32_t> acquired;  // acquired and not yet released, oldest first
  bool waited = false;
  std::uint32_t next = 0;
  std::optional<std::uint32_t> last_released;
};

struct Session {
  VulkanBinding vulkan;
  XrSessionState state = XR_SESSION_STATE_UNKNOWN;
  bool begun = false;
  bool exit_requested = false;
  bool frame_waited = false;
  bool frame_begun = false;
};

struct ActionSet {
  std::string name;
  bool attached = false;
};

struct Action {
  XrActionSet set = XR_NULL_HANDLE;
  std::string name;
  XrActionType type = XR_ACTION_TYPE_FLOAT_INPUT;
};

struct State {
  std::mutex mutex;
  Config config;
  bool instance_alive = false;
  XrInstance instance = XR_NULL_HANDLE;
  bool system_fetched = false;
  bool requirements_queried = false;
  std::optional<VulkanBinding> vulkan;  // what the application made through the runtime
  std::map<XrSession, Session> sessions;
  std::map<XrSwapchain, Swapchain> swapchains;
  std::map<XrSpace, XrReferenceSpaceType> spaces;
  std::map<std::string, XrPath> paths;
  std::deque<XrEventDataBuffer> events;
  std::map<std::string, std::pair<XrResult, int>> injected;
  std::vector<std::string> calls;
  std::vector<ViewPose> views = {
      ViewPose{{-0.5f, 0.5f, 0.5f, -0.5f}, {0, 0, 0, 1}, {-0.032f, 0.0f, 0.0f}},
      ViewPose{{-0.5f, 0.5f, 0.5f, -0.5f}, {0, 0, 0, 1}, {0.032f, 0.0f, 0.0f}}};
  XrViewStateFlags view_flags =
      XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
  XrTime clock = 1'000'000'000;
  std::uint64_t frames_ended = 0;
  std::optional<SubmittedFrame> last_frame;
  std::uint64_t next_handle = 1;
  std::vector<std::string> enabled_extensions;
  std::map<XrActionSet, ActionSet> action_sets;
  std::map<XrAction, Action> actions;
  std::map<std::string, ActionValue> action_values;  // by action name
  std::map<XrSpace, XrAction> action_spaces;         // also listed in `spaces`
  std::map<XrHandTrackerEXT, XrHandEXT> hand_trackers;
  std::map<XrHandEXT, HandJoints> hands;
  std::vector<SuggestedProfile> suggestions;
  int overlay_structures = 0;
  bool synced = false;

  bool enabled(const char* extension) const {
    for (const auto& e : enabled_extensions) {
      if (e == extension) return true;
    }
    return false;
  }

  template <class H>
  H make_handle() {
    return reinterpret_cast<H>(static_cast<std::uintptr_t>(next_handle++));
  }
};

State& state();

/// The two-call idiom: the count always, the items when the capacity holds them all.
template <class T, class Item, class Convert>
XrResult fill(std::uint32_t capacity, std::uint32_t* count, T* out, const std::vector<Item>& items,
              Convert convert) {
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<std::uint32_t>(items.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < items.size()) return XR_ERROR_SIZE_INSUFFICIENT;
  if (!out) return XR_ERROR_VALIDATION_FAILURE;
  for (std::size_t i = 0; i < items.size(); ++i) convert(items[i], out[i]);
  return XR_SUCCESS;
}

// Opens an entry point: takes the lock, records the call, returns an injected result.
#define ORVELXR_RUNTIME_ENTER(name)      \
  State& s = state();                    \
  std::lock_guard runtime_lock(s.mutex); \
  if (auto injected = enter(s, name)) return *injected

/// Records the call and returns an injected result for it, when one is due. Call with the lock.
std::optional<XrResult> enter(State& s, const char* function);

/// Queues a session-state event. Call with the lock.
void queue_state(State& s, XrSession session, XrSessionState next);

/// Writes the record files, when the config names a folder. Call with the lock.
void write_record(const State& s);

// Entry points by name; null for a name the runtime does not offer.
PFN_xrVoidFunction instance_function(const std::string& name);
PFN_xrVoidFunction session_function(const std::string& name);
PFN_xrVoidFunction vulkan_function(const std::string& name);
/// Actions, action spaces and hand tracking.
PFN_xrVoidFunction action_function(const std::string& name);

/// The pose of an action space, when `space` is one. Call with the lock.
std::optional<std::pair<XrPosef, XrSpaceLocationFlags>> action_space_pose(const State& s,
                                                                          XrSpace space);

// Vulkan work of the swapchains. Call with the lock.
XrResult create_swapchain_images(State& s, const Session& session, Swapchain& chain);
void destroy_swapchain_images(State& s, const Session& session, Swapchain& chain);
XrResult prepare_acquired_image(State& s, const Session& session, Swapchain& chain,
                                std::uint32_t index);
/// Copies both array layers of the image into `frame`.
XrResult read_back(State& s, const Session& session, const Swapchain& chain, std::uint32_t index,
                   SubmittedFrame& frame);

}  // namespace xr::test_runtime
