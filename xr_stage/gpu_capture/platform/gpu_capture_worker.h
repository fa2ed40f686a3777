#pragma once
// Capture workers: one thread per captured monitor or window. Each grabs its source's frames,
// copies them on a Vulkan device of its own into memory that the renderer imports, and announces
// each frame on the panel's channel. A frame is handed over only once its copy has finished, into
// one of a few slots the renderer is not reading, so no half-written frame is ever shown; the
// worker grabs the next frame while the GPU copies the last one (unless the device copies straight
// from the grabbed image, which the next grab overwrites). A frame that finds every slot
// taken waits for the renderer to hand one back, so no change is lost. A worker ends when its
// panel's channel is dropped, when it is stopped, or when its source goes away.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <vulkan/vulkan.h>
#include <tl/expected.hpp>

#include "engine/render/gpu_objects.h"
#include "platform/screen_capture.h"
#include "shared/common_kox/channel.h"
#include "shared/common_kox/data/resolution.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_bridge.h"

namespace xr_stage::gpu_capture::platform {

/// A part of the target, in pixels.
struct CaptureRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CaptureRect&) const = default;
};

/// What one worker captures.
struct CaptureRequest {
  std::optional<CaptureRect> crop_rect;
  /// The monitor or window; a request without one captures nothing (never another screen).
  std::optional<::platform::CaptureSource> target;
  std::uint32_t frame_rate = 0;  // 0: as fast as the source gives new images
  bool show_cursor = true;
  bool draw_border = false;
  common_kox::data::Resolution output_resolution = common_kox::data::Resolution::Captured;
  /// The frame size the panel expects (0 when unknown); only the start log shows it.
  std::uint32_t output_width = 0;
  std::uint32_t output_height = 0;
};

class CaptureDevice;

/// The memory one frame size is captured into: a few image slots on the worker's device, each
/// exportable to the renderer. Shared by the worker and the frames in flight.
class SharedCaptureTexture {
 public:
  static constexpr std::size_t slot_count = 3;
  struct Slot {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    std::uint32_t memory_type = 0;
    // Worker side only from here.
    bool written_once = false;
    // Where the slot's picture is older than the newest frame; with `stale_everywhere`, all of it.
    std::vector<::platform::CaptureArea> stale;
    bool stale_everywhere = true;
    // The pixels on their way into the image, laid out as the image is; written only while no
    // copy from them is pending (`copying`, until `copied` signals).
    engine::render::GpuBuffer staging;
    // Or the grabbed image itself, imported for the copy, which ends before the next grab.
    engine::render::GpuBuffer borrowed;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence copied = VK_NULL_HANDLE;
    bool copying = false;
  };
  static constexpr VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT |
                                             VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                             VK_IMAGE_USAGE_TRANSFER_SRC_BIT;

  SharedCaptureTexture(std::shared_ptr<CaptureDevice> device, std::uint32_t width,
                       std::uint32_t height, bool padded = false);
  ~SharedCaptureTexture();
  SharedCaptureTexture(const SharedCaptureTexture&) = delete;
  SharedCaptureTexture& operator=(const SharedCaptureTexture&) = delete;

  const std::uint32_t width;
  const std::uint32_t height;
  /// The pixels' fourth byte is padding, not alpha: the renderer samples it as opaque.
  const bool padded;
  /// Set by the first successful import into the renderer.
  std::atomic<bool> imported{false};

  Slot& slot(std::size_t i) { return slots_[i]; }
  /// A new file descriptor for a slot's memory (the caller owns it).
  ::platform::Result<int> export_fd(std::size_t slot) const;

  // The hand-over, under one lock: the worker writes only slots the renderer does not hold.
  /// A slot to write: a free one, else the oldest finished one the renderer has not taken.
  std::optional<std::size_t> begin_write();
  /// The slot holds the newest frame, which differs from the one before it within `changed`
  /// (none: anywhere).
  void finish_write(std::size_t slot,
                    std::optional<::platform::CaptureArea> changed = std::nullopt);
  /// The newest finished slot, now held by the renderer; none when nothing new was finished.
  /// `changed`, when given, is set to where its picture differs from the one taken before
  /// (none: anywhere).
  std::optional<std::size_t> take_newest(std::optional<::platform::CaptureArea>* changed = nullptr);
  /// The renderer no longer reads this slot.
  void release(std::size_t slot);
  /// Waits at most `timeout` until `begin_write` would give a slot; true when it would.
  bool wait_writable(std::chrono::milliseconds timeout);

 private:
  friend class CaptureDevice;
  enum class State { Free, Writing, Ready, Held };
  std::shared_ptr<CaptureDevice> device_;
  VkCommandPool command_pool_ = VK_NULL_HANDLE;  // the slots' command buffers; worker side only
  std::array<Slot, slot_count> slots_{};
  bool writable() const;  // under the lock
  std::mutex mutex_;
  std::condition_variable freed_;
  std::array<State, slot_count> states_{};
  std::array<std::uint64_t, slot_count> written_at_{};
  std::uint64_t writes_ = 0;
  // Where the frames finished since the last take changed (the first take: anywhere).
  bool changed_anywhere_ = true;
  std::optional<::platform::CaptureArea> changed_;
};

/// The message of one new frame.
struct CaptureFrame {
  std::shared_ptr<SharedCaptureTexture> texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using FrameSender = common_kox::Sender<CaptureFrame>;
using FrameReceiver = common_kox::Receiver<CaptureFrame>;

/// A running worker; destroying it stops the thread and waits for it.
class CaptureWorker {
 public:
  CaptureWorker(std::jthread thread, std::shared_ptr<const std::atomic<bool>> done)
      : done_(std::move(done)), thread_(std::move(thread)) {}
  /// False once the thread has ended (its source went away, its channel closed, or it failed).
  bool running() const { return !done_->load(); }

 private:
  std::shared_ptr<const std::atomic<bool>> done_;
  std::jthread thread_;  // last: stopped and joined first
};

/// Starts one worker for the request; its frames go to `frames`. The bridge comes from `cell`.
CaptureWorker spawn_capture_worker(CaptureRequest request, FrameSender frames,
                                   std::shared_ptr<::platform::ScreenCapture> capture,
                                   GpuCaptureBridgeCell& cell);

/// Number of worker threads running in this process.
std::size_t running_capture_workers();

/// What the validation layer reported on the workers' devices that are gone (it is on when the
/// renderer's is).
std::vector<std::string> capture_device_validation_messages();

}  // namespace xr_stage::gpu_capture::platform
