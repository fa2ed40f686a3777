#pragma once
// The UI's handle on virtual monitors. One process-wide manager owns a worker thread that alone
// talks to the virtual display driver; every `VirtualDisplay` is a shared reference to it whose
// calls send one request to the worker's bounded queue and await the worker's one reply.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <tl/expected.hpp>

#include "native_core/api/models/service_records.h"
#include "native_core/bridge/async_channel.h"
#include "platform/error.h"

namespace native_core::api::services {

using models::VirtualDisplayConfig;
using models::VirtualDisplayResult;

/// What a removal answers: done, or the text of why the driver could not remove.
using Removal = platform::Result<void>;

/// A connected virtual display driver as the worker uses it. Displays are named by their display
/// id, the id the monitor list shows.
class VirtualDisplayDriver {
 public:
  virtual ~VirtualDisplayDriver() = default;
  virtual std::optional<VirtualDisplayResult> add(const VirtualDisplayConfig& config) = 0;
  virtual Removal remove_all() = 0;
  /// An id that is none of the driver's displays is no failure: nothing is removed.
  virtual Removal remove(std::uint32_t display_id) = 0;
  /// The driver's displays that the desktop currently shows, oldest first.
  virtual std::vector<std::uint32_t> ids() = 0;
  /// True once the driver can no longer be reached: the manager then drops it and connects anew
  /// at the next request.
  virtual bool broken() { return false; }
};

/// A driver, or the text of why none could be reached.
using DriverConnection = platform::Result<std::unique_ptr<VirtualDisplayDriver>>;
using DriverConnector = std::function<DriverConnection()>;

/// Reaches the driver's socket, or in a fake process the driver inside it; fails with the
/// description of why it cannot.
DriverConnection connect_platform_virtual_display_driver();

namespace virtual_display_request {
struct Add {
  VirtualDisplayConfig config;
  bridge::ReplySlot<std::optional<VirtualDisplayResult>> reply;
};
struct RemoveAll {
  bridge::ReplySlot<Removal> reply;
};
struct Remove {
  std::uint32_t monitor_id;
  bridge::ReplySlot<Removal> reply;
};
struct GetIds {
  bridge::ReplySlot<std::vector<std::uint32_t>> reply;
};
struct CheckDriverInstalled {
  bridge::ReplySlot<bool> reply;
};
struct IsSupported {
  bridge::ReplySlot<bool> reply;
};
}  // namespace virtual_display_request

/// One message on the worker's queue.
using VirtualDisplayRequest =
    std::variant<virtual_display_request::Add, virtual_display_request::RemoveAll,
                 virtual_display_request::Remove, virtual_display_request::GetIds,
                 virtual_display_request::CheckDriverInstalled,
                 virtual_display_request::IsSupported>;

/// The worker and its queue. The worker runs from the start, with or without a driver: every
/// request but IsSupported first makes sure of the driver connection, trying to connect while
/// there is none, and without one answers as if the driver had no displays.
class VirtualDisplayManager {
 public:
  static constexpr std::size_t kQueueCapacity = 100;

  explicit VirtualDisplayManager(DriverConnector connect, std::size_t capacity = kQueueCapacity);
  /// Connects once to `driver`; nullptr is a system without a driver.
  explicit VirtualDisplayManager(std::unique_ptr<VirtualDisplayDriver> driver,
                                 std::size_t capacity = kQueueCapacity);
  ~VirtualDisplayManager();

  /// The manager of the process, made at first use with the platform's driver.
  static std::shared_ptr<VirtualDisplayManager> instance();

  bridge::AsyncBoundedQueue<VirtualDisplayRequest>& queue() { return queue_; }

 private:
  void serve(std::stop_token stop);
  void handle(VirtualDisplayRequest& request);
  VirtualDisplayDriver* connected_driver();

  DriverConnector connect_;
  std::unique_ptr<VirtualDisplayDriver> driver_;  // the worker's alone
  bridge::AsyncBoundedQueue<VirtualDisplayRequest> queue_;
  std::jthread worker_;
};

/// A handle's object: its own lock, the shared manager.
class VirtualDisplay {
 public:
  VirtualDisplay() : VirtualDisplay(VirtualDisplayManager::instance()) {}
  explicit VirtualDisplay(std::shared_ptr<VirtualDisplayManager> manager)
      : manager_(std::move(manager)) {}

  /// None when no display was added, also when the worker is gone.
  boost::asio::awaitable<std::optional<VirtualDisplayResult>> add_virtual_display(
      VirtualDisplayConfig config);
  /// False when the worker is gone.
  boost::asio::awaitable<bool> check_driver_installed() const;
  /// Empty when the worker is gone.
  boost::asio::awaitable<std::vector<std::uint32_t>> get_virtual_display_ids() const;
  /// True: support does not depend on an installed driver. False only when the worker is gone.
  boost::asio::awaitable<bool> is_supported() const;
  /// Done also without a driver (there is nothing to remove); an error when the driver failed to
  /// remove or the worker is gone, as the displays may then still be there.
  boost::asio::awaitable<Removal> remove_all_virtual_displays();
  boost::asio::awaitable<Removal> remove_virtual_display(std::uint32_t monitor_id);

 private:
  std::shared_ptr<VirtualDisplayManager> manager_;
};

/// The text of a removal that did not reach the worker.
inline constexpr std::string_view kWorkerGone = "Virtual display worker is not running";

}  // namespace native_core::api::services
