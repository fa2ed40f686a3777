#include "native_core/api/services/virtual_display.h"

#include <boost/asio/use_awaitable.hpp>

#include "native_core/api/services/log.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::api::services {
namespace {

namespace req = virtual_display_request;
using boost::asio::use_awaitable;

// Sends one request built around a fresh reply slot and awaits the slot: none when the queue is
// closed (the request and its slot dropped) or when the worker dropped the slot unanswered.
template <class Value, class Build>
boost::asio::awaitable<std::optional<Value>> ask(VirtualDisplayManager& manager, Build build) {
  auto [slot, wait] = bridge::ReplyWait<Value>::make();
  co_await manager.queue().async_send(build(std::move(slot)), use_awaitable);
  co_return co_await wait.async_wait(use_awaitable);
}

}  // namespace

VirtualDisplayManager::VirtualDisplayManager(DriverConnector connect, std::size_t capacity)
    : connect_(std::move(connect)), queue_(capacity) {
  worker_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

VirtualDisplayManager::VirtualDisplayManager(std::unique_ptr<VirtualDisplayDriver> driver,
                                             std::size_t capacity)
    : VirtualDisplayManager(
          [held = std::make_shared<std::unique_ptr<VirtualDisplayDriver>>(
               std::move(driver))]() -> DriverConnection {
            if (*held) return std::move(*held);
            return platform::fail(platform::ErrorKind::NotFound, "No virtual display driver");
          },
          capacity) {}

VirtualDisplayManager::~VirtualDisplayManager() {
  queue_.close();
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
}

std::shared_ptr<VirtualDisplayManager> VirtualDisplayManager::instance() {
  // Never destroyed: its worker may be serving when the process exits.
  static auto* manager =
      new std::shared_ptr<VirtualDisplayManager>(std::make_shared<VirtualDisplayManager>(
          DriverConnector(connect_platform_virtual_display_driver)));
  return *manager;
}

VirtualDisplayDriver* VirtualDisplayManager::connected_driver() {
  // A driver that restarted is reached anew, and its state read again.
  if (driver_ && driver_->broken()) driver_.reset();
  if (driver_) {
    common_kox::print_line("Driver already installed");
    return driver_.get();
  }
  common_kox::print_line("No driver connected, trying to load");
  DriverConnection made = connect_();
  if (made && !*made)
    made = platform::fail(platform::ErrorKind::NotFound, "No virtual display driver");
  if (!made) {
    common_kox::print_line("Failed to connect to driver " + made.error().text);
    return nullptr;
  }
  common_kox::print_line("Successfully connected to driver");
  driver_ = std::move(*made);
  return driver_.get();
}

void VirtualDisplayManager::handle(VirtualDisplayRequest& request) {
  std::visit(
      [&](auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, req::IsSupported>) {
          r.reply.send(true);  // the driver is not asked
          return;
        } else {
          VirtualDisplayDriver* driver = connected_driver();
          if constexpr (std::is_same_v<R, req::Add>) {
            r.reply.send(driver ? driver->add(r.config) : std::nullopt);
          } else if constexpr (std::is_same_v<R, req::RemoveAll>) {
            r.reply.send(driver ? driver->remove_all() : Removal{});
          } else if constexpr (std::is_same_v<R, req::Remove>) {
            r.reply.send(driver ? driver->remove(r.monitor_id) : Removal{});
          } else if constexpr (std::is_same_v<R, req::GetIds>) {
            r.reply.send(driver ? driver->ids() : std::vector<std::uint32_t>{});
          } else {
            r.reply.send(driver != nullptr);
          }
        }
      },
      request);
}

void VirtualDisplayManager::serve(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::optional<VirtualDisplayRequest> request = queue_.receive(std::chrono::milliseconds(100));
    if (!request) {
      if (queue_.closed()) return;
      continue;
    }
    try {
      handle(*request);
    } catch (const std::exception& e) {
      // The request's slot is dropped unanswered; the caller sees the worker's default.
      virtual_display_log()->error("Virtual display request failed: {}", e.what());
    }
  }
}

boost::asio::awaitable<std::optional<VirtualDisplayResult>> VirtualDisplay::add_virtual_display(
    VirtualDisplayConfig config) {
  auto result = co_await ask<std::optional<VirtualDisplayResult>>(*manager_, [&](auto slot) {
    return req::Add{std::move(config), std::move(slot)};
  });
  co_return result ? std::move(*result) : std::nullopt;
}

boost::asio::awaitable<bool> VirtualDisplay::check_driver_installed() const {
  auto result = co_await ask<bool>(
      *manager_, [](auto slot) { return req::CheckDriverInstalled{std::move(slot)}; });
  co_return result.value_or(false);
}

boost::asio::awaitable<std::vector<std::uint32_t>> VirtualDisplay::get_virtual_display_ids() const {
  auto result = co_await ask<std::vector<std::uint32_t>>(
      *manager_, [](auto slot) { return req::GetIds{std::move(slot)}; });
  co_return result ? std::move(*result) : std::vector<std::uint32_t>{};
}

boost::asio::awaitable<bool> VirtualDisplay::is_supported() const {
  auto result =
      co_await ask<bool>(*manager_, [](auto slot) { return req::IsSupported{std::move(slot)}; });
  co_return result.value_or(false);
}

boost::asio::awaitable<Removal> VirtualDisplay::remove_all_virtual_displays() {
  auto done =
      co_await ask<Removal>(*manager_, [](auto slot) { return req::RemoveAll{std::move(slot)}; });
  co_return done ? std::move(*done)
                 : platform::fail(platform::ErrorKind::Failed, std::string(kWorkerGone));
}

boost::asio::awaitable<Removal> VirtualDisplay::remove_virtual_display(std::uint32_t monitor_id) {
  auto done = co_await ask<Removal>(*manager_, [&](auto slot) {
    return req::Remove{monitor_id, std::move(slot)};
  });
  co_return done ? std::move(*done)
                 : platform::fail(platform::ErrorKind::Failed, std::string(kWorkerGone));
}

}  // namespace native_core::api::services
