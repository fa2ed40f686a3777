#include "native_core/api/services/vigem_service.h"

#include <fmt/format.h>

#include "native_core/api/services/log.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::api::services {
namespace {

tl::unexpected<platform::Error> failure(std::string_view prefix, const platform::Error& e) {
  return platform::fail(e.kind, fmt::format("{}{}", prefix, e.text), e.code);
}

}  // namespace

VigemService::VigemService() : VigemService(platform::gamepad_bus()) {}

VigemService::VigemService(std::shared_ptr<platform::GamepadBus> bus) : bus_(std::move(bus)) {}

platform::Result<void> VigemService::connect_xbox360() const {
  std::lock_guard lock(state_->mutex);
  if (state_->target) {
    vigem_service_log()->info("ViGEm virtual Xbox 360 is already connected");
    return {};
  }
  auto connection = bus_->connect();
  if (!connection) return failure("ViGEm connect failed: ", connection.error());
  auto target = (*connection)->plug_in_xbox360(vigem::kVendorId, vigem::kProductId);
  if (!target) return failure("ViGEm plugin failed: ", target.error());
  if (auto ready = (*target)->wait_ready(); !ready) {
    return failure("ViGEm wait_ready failed: ", ready.error());
  }
  state_->connection = std::move(*connection);
  state_->target = std::move(*target);
  return {};
}

platform::Result<void> VigemService::update_gamepad(
    const models::VigemXboxGamepadState& state) const {
  std::lock_guard lock(state_->mutex);
  if (!state_->target)
    return platform::fail(platform::ErrorKind::NotFound, std::string(vigem::kNotConnected));
  if (auto submitted = state_->target->submit(state); !submitted) {
    return failure("ViGEm update failed: ", submitted.error());
  }
  return {};
}

bool VigemService::is_connected() const {
  std::lock_guard lock(state_->mutex);
  return state_->target != nullptr;
}

platform::Result<void> VigemService::disconnect() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->target) return {};
  auto unplugged = state_->target->unplug();
  state_->target.reset();
  state_->connection.reset();
  if (!unplugged) return failure("ViGEm unplug failed: ", unplugged.error());
  return {};
}

}  // namespace native_core::api::services
