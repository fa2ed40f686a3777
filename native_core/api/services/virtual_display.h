#pragma once
// The UI's handle on virtual monitors. One process-wide manager owns a worker thread that alone
// talks to the virtual display driver; every `VirtualDisplay` is a shared reference to it whose
// calls send one request to the worker's bounded queue and await the worker's one reply.

#include <chrono>
#include <cstdint>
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

namespace native_core::api::services {

using models::VirtualDisplayConfig;
using models::VirtualDisplayResult;

/// The virtual display driver as the worker uses it.
class VirtualDisplayDriver {
 public:
  virtual ~VirtualDisplayDriver() = default;
  virtual std::optional<VirtualDisplayResult> add(const VirtualDisplayConfig& config) = 0;
  virtual void remove_all() = 0;
  virtual void remove(std::uint32_t monitor_id) = 0;
  virtual std::vector<std::uint32_t> ids() = 0;
  virtual bool driver_installed() = 0;
  virtual bool supported() = 0;
};

/// The driver of this platform; none while no virtual display driver exists here, and then the
/// manager has no worker.
std::unique_ptr<VirtualDisplayDriver> platform_virtual_display_driver();

namespace virtual_display_request {
struct Add {
  VirtualDisplayConfig config;
  bridge::ReplySlot<std::optional<VirtualDisplayResult>> reply;
};
struct RemoveAll {
  bridge::ReplySlot<std::monostate> reply;
};
struct Remove {
  std::uint32_t monitor_id;
  bridge::ReplySlot<std::monostate> reply;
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

/// The worker and its queue. Without a driver the queue is closed from the start.
class VirtualDisplayManager {
 public:
  static constexpr std::size_t kQueueCapacity = 16;

  explicit VirtualDisplayManager(std::unique_ptr<VirtualDisplayDriver> driver,
                                 std::size_t capacity = kQueueCapacity);
  ~VirtualDisplayManager();

  /// The manager of the process, made at first use with the platform's driver.
  static std::shared_ptr<VirtualDisplayManager> instance();

  bridge::AsyncBoundedQueue<VirtualDisplayRequest>& queue() { return queue_; }

 private:
  void serve(std::stop_token stop);

  std::unique_ptr<VirtualDisplayDriver> driver_;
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
  boost::asio::awaitable<bool> is_supported() const;
  /// An error when the worker is gone: the monitors could not be removed.
  boost::asio::awaitable<tl::expected<void, std::string>> remove_all_virtual_displays();
  boost::asio::awaitable<tl::expected<void, std::string>> remove_virtual_display(
      std::uint32_t monitor_id);

 private:
  std::shared_ptr<VirtualDisplayManager> manager_;
};

/// The text of a removal that did not reach the worker.
inline constexpr std::string_view kWorkerGone = "Virtual display worker is not running";

}  // namespace native_core::api::services
