#include "native_core/api/services/virtual_display.h"

#include <boost/asio/use_awaitable.hpp>

#include "shared/common_kox/logging/logging.h"

namespace native_core::api::services {
namespace {

namespace req = virtual_display_request;
using boost::asio::use_awaitable;

auto log() { return common_kox::logging::logger("native_core::api::services::virtual_display"); }

// Sends one request built around a fresh reply slot and awaits the slot: none when the queue is
// closed (the request and its slot dropped) or when the worker dropped the slot unanswered.
template <class Value, class Build>
boost::asio::awaitable<std::optional<Value>> ask(VirtualDisplayManager& manager, Build build) {
  auto [slot, wait] = bridge::ReplyWait<Value>::make();
  co_await manager.queue().async_send(build(std::move(slot)), use_awaitable);
  co_return co_await wait.async_wait(use_awaitable);
}

}  // namespace

std::unique_ptr<VirtualDisplayDriver> platform_virtual_display_driver() { return nullptr; }

VirtualDisplayManager::VirtualDisplayManager(std::unique_ptr<VirtualDisplayDriver> driver,
                                             std::size_t capacity)
    : driver_(std::move(driver)), queue_(capacity) {
  if (!driver_) {
    queue_.close();
    return;
  }
  worker_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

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
          platform_virtual_display_driver()));
  return *manager;
}

void VirtualDisplayManager::serve(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::optional<VirtualDisplayRequest> request = queue_.receive(std::chrono::milliseconds(100));
    if (!request) {
      if (queue_.closed()) return;
      continue;
    }
    try {
      std::visit(
          [&](auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, req::Add>) {
              r.reply.send(driver_->add(r.config));
            } else if constexpr (std::is_same_v<R, req::RemoveAll>) {
              driver_->remove_all();
              r.reply.send({});
            } else if constexpr (std::is_same_v<R, req::Remove>) {
              driver_->remove(r.monitor_id);
              r.reply.send({});
            } else if constexpr (std::is_same_v<R, req::GetIds>) {
              r.reply.send(driver_->ids());
            } else if constexpr (std::is_same_v<R, req::CheckDriverInstalled>) {
              r.reply.send(driver_->driver_installed());
            } else {
              r.reply.send(driver_->supported());
            }
          },
          *request);
    } catch (const std::exception& e) {
      // The request's slot is dropped unanswered; the caller sees the worker's default.
      log()->error("Virtual display request failed: {}", e.what());
    }
  }
}

boost::asio::awaitable<std::optional<VirtualDisplayResult>> VirtualDisplay::add_virtual_display(
    VirtualDisplayConfig config) {
  auto result = co_await ask<std::optional<VirtualDisplayResult>>(
      *manager_, [&](auto slot) { return req::Add{std::move(config), std::move(slot)}; });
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

boost::asio::awaitable<tl::expected<void, std::string>>
VirtualDisplay::remove_all_virtual_displays() {
  auto done = co_await ask<std::monostate>(
      *manager_, [](auto slot) { return req::RemoveAll{std::move(slot)}; });
  if (!done) co_return tl::unexpected(std::string(kWorkerGone));
  co_return tl::expected<void, std::string>{};
}

boost::asio::awaitable<tl::expected<void, std::string>> VirtualDisplay::remove_virtual_display(
    std::uint32_t monitor_id) {
  auto done = co_await ask<std::monostate>(
      *manager_, [&](auto slot) { return req::Remove{monitor_id, std::move(slot)}; });
  if (!done) co_return tl::unexpected(std::string(kWorkerGone));
  co_return tl::expected<void, std::string>{};
}

}  // namespace native_core::api::services
