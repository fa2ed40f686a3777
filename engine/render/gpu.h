#pragma once
// The GPU device: Vulkan instance (with the validation layer when asked), the physical device
// chosen by power preference, one graphics queue, and the small helpers every GPU object needs
// (memory types, one-shot command submission). Messages of the validation layer are logged and
// counted, so tests fail on any of them.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>
#include <tl/expected.hpp>

#include "engine/render/error.h"

namespace engine::render {

/// Which GPU to prefer when several are present.
enum class PowerPreference { HighPerformance, LowPower };

/// Which GPU a device is on, as any Vulkan device of this process sees it: devices of equal
/// identity can share memory.
struct GpuIdentity {
  std::array<std::uint8_t, VK_UUID_SIZE> device_uuid{};
  std::array<std::uint8_t, VK_UUID_SIZE> driver_uuid{};
  bool operator==(const GpuIdentity&) const = default;
};

/// The buffer limits of a device, in bytes.
struct GpuLimits {
  std::uint64_t max_uniform_buffer_binding_size = 0;
  std::uint64_t max_storage_buffer_binding_size = 0;
  std::uint64_t max_buffer_size = 0;
  bool operator==(const GpuLimits&) const = default;
};

/// Each limit of `limits` lowered to the one of `ceiling` where that is smaller.
GpuLimits clamp_limits(const GpuLimits& limits, const GpuLimits& ceiling);

/// Another party makes the Vulkan objects from the engine's create infos (an XR runtime that must
/// own the device it drives). Unset hooks leave that step to the engine.
struct GpuCreationHooks {
  std::function<tl::expected<VkInstance, RenderError>(const VkInstanceCreateInfo&)> create_instance;
  std::function<tl::expected<VkPhysicalDevice, RenderError>(VkInstance)> physical_device;
  std::function<tl::expected<VkDevice, RenderError>(VkPhysicalDevice, const VkDeviceCreateInfo&)>
      create_device;
  /// Device extensions wanted beside the engine's own.
  std::vector<std::string> device_extensions;
  /// The queue family to use instead of the first graphics family.
  std::optional<std::uint32_t> queue_family;
  /// The lowest Vulkan version the physical device must offer.
  std::uint32_t min_api_version = VK_API_VERSION_1_1;
  /// Feature structures chained into the device create info: a VkPhysicalDeviceFeatures2 at
  /// the head. `physical_device` may fill them in; they must outlive Gpu::create.
  VkPhysicalDeviceFeatures2* device_features = nullptr;
  /// Ceilings the device's limits are clamped to.
  std::optional<GpuLimits> limit_ceiling;
};

/// How the GPU device is made.
struct GpuSettings {
  PowerPreference power_preference = PowerPreference::HighPerformance;
  /// Turns on the Khronos validation layer; creation fails when the layer is missing.
  bool validation = false;
  /// Instance extensions a window system needs for its surfaces (VK_KHR_surface, ...).
  std::vector<std::string> instance_extensions;
  /// No device at all: the app runs its other systems without rendering.
  bool headless = false;
  /// Only this GPU (a second device beside another one, sharing its memory).
  std::optional<GpuIdentity> same_gpu_as;
  GpuCreationHooks hooks;
};

/// One Vulkan device with its graphics queue.
class Gpu {
 public:
  static tl::expected<std::unique_ptr<Gpu>, RenderError> create(const GpuSettings& settings);
  ~Gpu();
  Gpu(const Gpu&) = delete;
  Gpu& operator=(const Gpu&) = delete;

  VkInstance instance() const { return instance_; }
  VkPhysicalDevice physical_device() const { return physical_; }
  VkDevice device() const { return device_; }
  VkQueue queue() const { return queue_; }
  std::uint32_t queue_family() const { return queue_family_; }
  const VkPhysicalDeviceProperties& properties() const { return properties_; }
  /// The core features the device was created with.
  const VkPhysicalDeviceFeatures& enabled_features() const { return enabled_features_; }
  /// The device's buffer limits, clamped to the hooks' ceiling.
  const GpuLimits& limits() const { return limits_; }
  /// Whether the device can present to window surfaces.
  bool has_swapchain() const { return has_swapchain_; }
  /// Whether memory can be shared with other Vulkan devices by file descriptor.
  bool has_external_memory_fd() const { return has_external_memory_fd_; }
  /// The alignment of host memory the device can import (start and size); 0 when it cannot.
  std::uint64_t host_pointer_alignment() const { return host_pointer_alignment_; }
  const GpuIdentity& identity() const { return identity_; }
  /// Whether the validation layer is on.
  bool validation() const { return validation_; }

  /// A memory type among `type_bits` with all of `wanted`; UINT32_MAX when there is none.
  std::uint32_t memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags wanted) const;
  /// Records `record` into a fresh command buffer, submits it and waits for it.
  tl::expected<void, RenderError> submit_and_wait(
      const std::function<void(VkCommandBuffer)>& record);

  /// Validation messages of warning or error severity seen so far.
  std::size_t validation_message_count() const { return validation_count_.load(); }
  std::vector<std::string> validation_messages() const;

 private:
  Gpu() = default;
  friend struct GpuBuilder;
  static VKAPI_ATTR VkBool32 VKAPI_CALL on_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT types,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                   void* user);

  VkInstance instance_ = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkPhysicalDevice physical_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  std::uint32_t queue_family_ = 0;
  VkCommandPool once_pool_ = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties_{};
  VkPhysicalDeviceFeatures enabled_features_{};
  GpuLimits limits_;
  VkPhysicalDeviceMemoryProperties memory_{};
  bool has_swapchain_ = false;
  bool has_external_memory_fd_ = false;
  std::uint64_t host_pointer_alignment_ = 0;
  bool validation_ = false;
  GpuIdentity identity_;
  std::atomic<std::size_t> validation_count_{0};
  mutable std::mutex messages_mutex_;
  std::vector<std::string> messages_;
};

}  // namespace engine::render
