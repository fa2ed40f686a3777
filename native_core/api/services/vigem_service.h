#pragma once
// A virtual Xbox 360 pad for the UI's game mode: plugged into the system's virtual-gamepad bus,
// fed complete input reports, unplugged again.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "native_core/api/models/service_records.h"
#include "platform/error.h"
#include "platform/gamepad_bus.h"

namespace native_core::api::services {

namespace vigem {
/// The USB ids of the wired Xbox 360 pad.
inline constexpr std::uint16_t kVendorId = 0x045E;
inline constexpr std::uint16_t kProductId = 0x028E;
inline constexpr std::string_view kNotConnected = "ViGEm not connected; call connect_xbox360 first";
}  // namespace vigem

/// Its calls may run side by side (the bridge takes its lock shared): its own mutex serialises
/// them, so a report and an unplug never interleave.
class VigemService {
 public:
  /// On the process's gamepad bus.
  VigemService();
  explicit VigemService(std::shared_ptr<platform::GamepadBus> bus);

  /// Plugs in a pad and waits until it is ready; a pad already plugged in stays, and succeeds.
  platform::Result<void> connect_xbox360() const;
  /// Submits the state as the pad's report, unchanged.
  platform::Result<void> update_gamepad(const models::VigemXboxGamepadState& state) const;
  bool is_connected() const;
  /// Unplugs the pad. The pad is released also when unplugging fails, and that failure is
  /// reported; without a pad nothing happens.
  platform::Result<void> disconnect() const;

 private:
  struct State {
    mutable std::mutex mutex;  // calls may come from several workers at once
    std::unique_ptr<platform::GamepadBusConnection> connection;
    std::unique_ptr<platform::GamepadTarget> target;
  };

  std::shared_ptr<platform::GamepadBus> bus_;
  std::unique_ptr<State> state_ = std::make_unique<State>();
};

}  // namespace native_core::api::services
