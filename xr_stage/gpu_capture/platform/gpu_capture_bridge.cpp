#include "xr_stage/gpu_capture/platform/gpu_capture_bridge.h"

#include <utility>

#include "xr_stage/gpu_capture/platform/log.h"

namespace xr_stage::gpu_capture::platform {

::platform::Result<std::shared_ptr<GpuCaptureBridge>> GpuCaptureBridge::create(
    const engine::render::Gpu& renderer_gpu) {
  if (!renderer_gpu.has_external_memory_fd()) {
    return ::platform::fail(::platform::ErrorKind::NotSupported,
                            "the renderer's Vulkan device cannot import memory by fd");
  }
  auto bridge = std::make_shared<GpuCaptureBridge>();
  bridge->gpu = renderer_gpu.identity();
  bridge->validation = renderer_gpu.validation();
  return bridge;
}

void GpuCaptureBridgeCell::subscribe(common_kox::Sender<BridgeRef> waiter) {
  // Checked and registered under the one lock that the set-up publishes under, so a waiter
  // registering while the bridge is published is still answered.
  std::unique_lock lock(mutex_);
  if (bridge_) {
    auto bridge = bridge_;
    lock.unlock();
    waiter.try_send(std::move(bridge));
    return;
  }
  if (failed_) return;  // dropping the waiter closes its channel
  waiters_.push_back(std::move(waiter));
}

::platform::Result<void> GpuCaptureBridgeCell::setup(
    const std::function<::platform::Result<std::shared_ptr<GpuCaptureBridge>>()>& make) {
  {
    std::lock_guard lock(mutex_);
    if (bridge_) return {};
    if (failed_)
      return ::platform::fail(::platform::ErrorKind::Failed, std::string(kSetupPreviouslyFailed));
  }
  auto made = make();
  std::vector<common_kox::Sender<BridgeRef>> waiters;
  {
    std::lock_guard lock(mutex_);
    if (made) {
      bridge_ = *made;
    } else {
      failed_ = true;
    }
    waiters.swap(waiters_);
  }
  if (!made) {
    log()->error("GPU capture setup failed permanently: {}", made.error().text);
    return tl::unexpected(made.error());  // the dropped waiters see their channels closed
  }
  for (auto& w : waiters) w.try_send(bridge_);  // a worker that went away is ignored
  log()->info("GPU capture Vulkan bridge ready");
  return {};
}

BridgeRef GpuCaptureBridgeCell::bridge() const {
  std::lock_guard lock(mutex_);
  return bridge_;
}

std::size_t GpuCaptureBridgeCell::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

GpuCaptureBridgeCell& gpu_capture_bridge_cell() {
  static GpuCaptureBridgeCell cell;
  return cell;
}

::platform::Result<void> setup_gpu_capture(GpuCaptureBridgeCell& cell,
                                           const engine::render::Gpu& renderer_gpu) {
  return cell.setup([&] { return GpuCaptureBridge::create(renderer_gpu); });
}

}  // namespace xr_stage::gpu_capture::platform
