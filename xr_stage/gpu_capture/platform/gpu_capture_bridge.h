#pragma once
// The link between capture workers and the renderer's GPU: one per process, set up once by the
// render side. It names the GPU the renderer draws with (by device and driver UUID), on which
// every worker makes its device, so that memory a worker exports can be imported by the renderer.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>
#include <tl/expected.hpp>

#include "engine/render/gpu.h"
#include "platform/error.h"
#include "shared/common_kox/channel.h"

namespace xr_stage::gpu_capture::platform {

/// What the workers need of the renderer's GPU: which GPU it is (workers make their devices on
/// the same one, so that the renderer can import their memory) and whether validation is on.
struct GpuCaptureBridge {
  /// Fails when the renderer's device cannot import memory by file descriptor.
  static ::platform::Result<std::shared_ptr<GpuCaptureBridge>> create(
      const engine::render::Gpu& renderer_gpu);

  engine::render::GpuIdentity gpu;
  bool validation = false;
  /// The frames' format, on both devices.
  static constexpr VkFormat format = VK_FORMAT_B8G8R8A8_UNORM;
};

using BridgeRef = std::shared_ptr<const GpuCaptureBridge>;

/// The bridge once set up, the workers still waiting for it, and a failed set-up, which stays
/// failed for the life of the cell.
class GpuCaptureBridgeCell {
 public:
  /// The bridge reaches `waiter` at once when it exists, else when the set-up succeeds. After a
  /// failed set-up (before or later) the waiter is dropped, which closes its channel.
  void subscribe(common_kox::Sender<BridgeRef> waiter);
  /// Makes the bridge with `make` unless it exists (success) or a set-up failed before.
  ::platform::Result<void> setup(
      const std::function<::platform::Result<std::shared_ptr<GpuCaptureBridge>>()>& make);
  BridgeRef bridge() const;
  std::size_t waiting() const;

 private:
  mutable std::mutex mutex_;
  BridgeRef bridge_;
  bool failed_ = false;
  std::vector<common_kox::Sender<BridgeRef>> waiters_;
};

/// The process's cell.
GpuCaptureBridgeCell& gpu_capture_bridge_cell();

/// Sets the process's bridge up for the renderer's GPU (once; a failure is logged and latched).
::platform::Result<void> setup_gpu_capture(GpuCaptureBridgeCell& cell,
                                           const engine::render::Gpu& renderer_gpu);

inline constexpr std::string_view kSetupPreviouslyFailed = "GPU capture warm-up previously failed";

}  // namespace xr_stage::gpu_capture::platform
