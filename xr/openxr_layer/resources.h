#pragma once
// The OpenXR objects the layer shares between its systems, and the resources that hold them.
// Handles are reference counted: the instance, the session and the swapchain are destroyed when
// their last holder lets go, or earlier when the renderer shuts down (they must go before the
// Vulkan device they use).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/camera.h"
#include "xr/openxr_layer/exts.h"
#include "xr/openxr_layer/functions.h"
#include "xr/openxr_layer/loader.h"

namespace openxr_layer {

/// The application info the instance was made with.
struct AppInfo {
  std::string name = "OrvelXR";
  std::uint8_t major = 0, minor = 0;
  std::uint16_t patch = 1;
  /// major × 2^24 + minor × 2^16 + patch.
  std::uint32_t packed() const {
    return (std::uint32_t{major} << 24) | (std::uint32_t{minor} << 16) | patch;
  }
};

struct InstanceHandle {
  std::shared_ptr<const OxrLoader> loader;  // first: closed only after the instance is destroyed
  XrInstance instance = XR_NULL_HANDLE;
  OxrFunctions fns;
  AppInfo app_info;
  InstanceHandle() = default;
  InstanceHandle(const InstanceHandle&) = delete;
  InstanceHandle& operator=(const InstanceHandle&) = delete;
  ~InstanceHandle() { release(); }
  void release();
};

struct SessionHandle {
  std::shared_ptr<InstanceHandle> instance;
  XrSession session = XR_NULL_HANDLE;
  SessionHandle() = default;
  SessionHandle(const SessionHandle&) = delete;
  SessionHandle& operator=(const SessionHandle&) = delete;
  ~SessionHandle() { release(); }
  void release();
  const OxrFunctions& fns() const { return instance->fns; }
};

struct SwapchainHandle {
  std::shared_ptr<SessionHandle> session;
  XrSwapchain swapchain = XR_NULL_HANDLE;
  /// The device drawing into the images: idle before the runtime destroys them.
  VkDevice device = VK_NULL_HANDLE;
  SwapchainHandle() = default;
  SwapchainHandle(const SwapchainHandle&) = delete;
  SwapchainHandle& operator=(const SwapchainHandle&) = delete;
  ~SwapchainHandle() { release(); }
  void release();
};

struct SpaceHandle {
  std::shared_ptr<SessionHandle> session;
  XrSpace space = XR_NULL_HANDLE;
  SpaceHandle() = default;
  SpaceHandle(const SpaceHandle&) = delete;
  SpaceHandle& operator=(const SpaceHandle&) = delete;
  ~SpaceHandle() { release(); }
  void release();
};

// ---- resources ----

struct OxrInstance {
  std::shared_ptr<InstanceHandle> handle;
  XrInstance raw() const { return handle->instance; }
  const OxrFunctions& fns() const { return handle->fns; }
};
struct OxrSystemId {
  XrSystemId id = XR_NULL_SYSTEM_ID;
};
struct OxrEnabledExtensions {
  OxrExtensions extensions;
};

struct OxrSession {
  std::shared_ptr<SessionHandle> handle;
  XrSession raw() const { return handle->session; }
  const OxrFunctions& fns() const { return handle->fns(); }
};
/// The frame-wait side of the session.
struct OxrFrameWaiter {
  std::shared_ptr<SessionHandle> handle;
};
/// The frame-submit side of the session.
struct OxrFrameStream {
  std::shared_ptr<SessionHandle> handle;
};
struct OxrSessionStarted {
  bool started = false;
};

/// The session's colour swapchain and its image-waited flag.
struct OxrSwapchain {
  std::shared_ptr<SwapchainHandle> handle;
  bool image_waited = false;
  /// The image acquired this frame, if any.
  std::optional<std::uint32_t> acquired;
};
/// The swapchain's Vulkan images, in the runtime's order.
struct OxrSwapchainImages {
  std::vector<VkImage> images;
};
/// The session's chosen format and size.
struct OxrCurrentSessionConfig {
  VkFormat format = VK_FORMAT_UNDEFINED;
  std::uint32_t width = 0, height = 0;
};

/// Session preferences: blend modes most preferred first; formats and resolutions where the last
/// match wins.
struct OxrSessionConfig {
  std::vector<XrEnvironmentBlendMode> blend_mode_preference = {XR_ENVIRONMENT_BLEND_MODE_OPAQUE};
  std::optional<std::vector<VkFormat>> formats = std::vector<VkFormat>{VK_FORMAT_R8G8B8A8_SRGB};
  std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> resolutions;
};
struct OxrEnvironmentBlendModes {
  std::vector<XrEnvironmentBlendMode> available;
  XrEnvironmentBlendMode current = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
};

/// The Vulkan objects a session binds to (queue family and index are always 0).
struct SessionGraphicsCreateInfo {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical_device = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  std::uint32_t queue_family_index = 0;
  std::uint32_t queue_index = 0;
};

/// Structures chained into the session's create info, in order; each stays at its address.
class OxrSessionCreateNextChain {
 public:
  /// Appends a structure (its first member an XrBaseInStructure header).
  template <class T>
  void push(T structure) {
    auto owned = std::make_shared<T>(structure);
    auto* header = reinterpret_cast<XrBaseInStructure*>(owned.get());
    header->next = nullptr;
    if (!items_.empty()) items_.back().header->next = header;
    items_.push_back({std::move(owned), header});
  }
  const void* head() const { return items_.empty() ? nullptr : items_.front().header; }
  bool empty() const { return items_.empty(); }
  bool contains(XrStructureType type) const {
    for (const auto& item : items_) {
      if (item.header->type == type) return true;
    }
    return false;
  }

 private:
  struct Item {
    std::shared_ptr<void> storage;
    XrBaseInStructure* header;
  };
  std::vector<Item> items_;
};

/// The result of the last frame wait.
struct OxrFrameState {
  XrTime predicted_display_time = 0;
  XrDuration predicted_display_period = 0;
  bool should_render = false;
};

/// One located eye view.
struct OxrView {
  XrFovf fov{};
  XrQuaternionf orientation{0.0f, 0.0f, 0.0f, 1.0f};
  XrVector3f position{0.0f, 0.0f, 0.0f};
};
struct OxrViews {
  std::vector<OxrView> views;
};

/// The session's primary reference space (STAGE in this program).
struct XrPrimaryReferenceSpace {
  std::shared_ptr<SpaceHandle> handle;
  XrSpace raw() const { return handle ? handle->space : XR_NULL_HANDLE; }
};

}  // namespace openxr_layer

namespace openxr_layer {

/// The OpenXR objects that must go before the renderer's Vulkan device does: released in this
/// order when the renderer shuts down, whoever still holds them.
struct OxrTeardownList {
  std::weak_ptr<SwapchainHandle> swapchain;
  std::vector<std::weak_ptr<SpaceHandle>> spaces;
  std::weak_ptr<SessionHandle> session;
  std::weak_ptr<InstanceHandle> instance;
  void release_all();
};
struct OxrTeardown {
  std::shared_ptr<OxrTeardownList> list = std::make_shared<OxrTeardownList>();
};

}  // namespace openxr_layer
