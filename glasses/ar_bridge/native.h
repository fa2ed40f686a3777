#pragma once
// The glasses bridge: a thread of its own opens the glasses, owns the device and its fusion
// state, carries out `FusionCommand` values and reports `FusionEvent` values. `ArBridge` is the
// engine's handle on it: the ends of the channels and the thread's join handle.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "glasses/ar_bridge/fusion_data.h"
#include "glasses/glasses_drivers/glasses_device.h"
#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/ar_driver_utils/glasses_config.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/channel.h"

namespace ar_bridge {

using ar_driver_utils::FusionCommand;
using ar_driver_utils::FusionEvent;
using glasses_drivers::CameraFrame;

inline constexpr std::size_t kCommandCapacity = 32;
inline constexpr std::size_t kIdleCommandCapacity = 5;
inline constexpr std::size_t kEventCapacity = 64;
inline constexpr std::size_t kCameraFrameCapacity = 64;
/// How long an engine system waits for room in a full command channel before it drops the
/// command: the bridge may itself be waiting for the engine to read its events.
inline constexpr std::chrono::seconds kCommandSendLimit{2};

/// Opens the glasses the bridge is to drive.
using GlassesOpener =
    std::function<glasses_drivers::DriverResult<glasses_drivers::GlassesDevicePtr>(
        const std::optional<ar_driver_utils::ArDeviceType>&,
        const std::optional<ar_driver_utils::GlassesConfig>&)>;

/// `Virtual` gives the virtual glasses; every other kind, or none, the drivers' opening.
GlassesOpener default_opener();

/// What the bridge thread is started with; moved in, nothing else is shared.
struct BridgeStart {
  common_kox::Sender<FusionEvent> events;
  std::optional<ar_driver_utils::GlassesConfig> config;
  std::optional<common_kox::Sender<CameraFrame>> camera_frames;
  common_kox::Receiver<FusionCommand> commands;
  std::string storage_folder;
  std::optional<ar_driver_utils::ArDeviceType> device_type;
  ar_driver_utils::ImuFilterType filter;
  GlassesOpener opener = default_opener();
  MonotonicClock clock = steady_clock_ms();
};

/// The body of the bridge thread: open, report, then loop until Shutdown or a read error.
void run_ar_bridge(BridgeStart start);

/// Carries out every queued command; true when Shutdown was among them (later ones stay unread).
bool handle_pending_commands(glasses_drivers::GlassesDevice& device, FusionData& fusion,
                             common_kox::Receiver<FusionCommand>& commands,
                             common_kox::Sender<FusionEvent>& events,
                             const std::string& device_key);

/// The part of `text` between the first and the last character that is neither white space
/// nor a control character.
std::string_view trim_whitespace_and_controls(std::string_view text);

/// The calibration identity of opened glasses: the model name, joined by "_" to a usable serial
/// (not blank, not "-"), with the model name alone as legacy key in that case.
struct DeviceKey {
  std::string key;
  std::optional<std::string> legacy_key;
};
DeviceKey make_device_key(std::string_view model_name, const std::optional<std::string>& serial);

/// The engine's handle on the bridge thread; an engine resource.
class ArBridge {
 public:
  /// Clears the drivers' shutdown flag and starts the bridge thread; returns at once.
  static ArBridge start(std::optional<ar_driver_utils::GlassesConfig> config,
                        std::optional<ar_driver_utils::ArDeviceType> device_type,
                        std::string storage_folder, ar_driver_utils::ImuFilterType filter,
                        GlassesOpener opener = default_opener(),
                        MonotonicClock clock = steady_clock_ms());
  /// No thread: the command channel is closed (every send is logged and dropped) and the event
  /// channel never yields anything.
  static ArBridge idle();
  /// A handle whose thread runs `body` with the thread's ends of the channels (tests, and
  /// stand-ins for the bridge).
  static ArBridge with_thread(
      std::function<void(common_kox::Sender<FusionEvent>, common_kox::Receiver<FusionCommand>)>
          body);

  ArBridge(ArBridge&&) noexcept = default;
  ArBridge& operator=(ArBridge&&) noexcept;
  /// Shuts down as `shutdown` does, waiting at most 2 s.
  ~ArBridge();

  /// Queues a command, waiting while 32 are queued (at most kCommandSendLimit); a closed or
  /// stuck channel drops it with an error line.
  void send_command(FusionCommand command);
  /// Sets the drivers' shutdown flag, sends Shutdown and waits for the thread at most 50 ms.
  void shutdown();

  /// The next event without waiting; none when there is none or the channel is closed.
  std::optional<FusionEvent> try_receive_event();
  common_kox::Receiver<FusionEvent>& events() { return events_; }
  /// Present only when started with the camera callback enabled.
  common_kox::Receiver<CameraFrame>* camera_frames() {
    return camera_frames_ ? &*camera_frames_ : nullptr;
  }

  /// The bridge thread's join handle is still held (not yet waited for).
  bool has_thread() const;
  /// Commands queued and not yet taken by the thread.
  std::size_t pending_commands() const { return commands_.len(); }

  /// The join handle's slot, shared with the watcher of `join_with_timeout`.
  struct ThreadSlot {
    std::mutex mutex;
    std::optional<std::thread> thread;
  };

 private:
  ArBridge() = default;
  void shutdown_within(std::chrono::milliseconds limit);
  void release();

  common_kox::Sender<FusionCommand> commands_;
  common_kox::Receiver<FusionEvent> events_;
  std::optional<common_kox::Receiver<CameraFrame>> camera_frames_;
  std::shared_ptr<ThreadSlot> thread_;
};

/// Takes the join handle out of `slot` and waits for the thread at most `limit`, checking every
/// 50 ms; a thread still running then is logged and left running.
void join_with_timeout(ArBridge::ThreadSlot& slot, std::chrono::milliseconds limit);

}  // namespace ar_bridge
