#pragma once
// A recording virtual-gamepad bus: it keeps every pad that was plugged in and every report it
// got, and a test makes any step fail.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/gamepad_bus.h"

namespace platform {

class FakeGamepadBus final : public GamepadBus,
                             public std::enable_shared_from_this<FakeGamepadBus> {
 public:
  /// What happened to one pad.
  struct PadRecord {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    bool plugged_in = true;
    bool ready = false;
    std::vector<Xbox360Report> reports;
  };

  /// Which step fails next, and how; none for success.
  void fail_connect(std::optional<GamepadBusError> error);
  void fail_plug_in(std::optional<GamepadBusError> error);
  void fail_wait_ready(std::optional<GamepadBusError> error);
  void fail_submit(std::optional<GamepadBusError> error);
  void fail_unplug(std::optional<GamepadBusError> error);

  /// Every pad in the order they were plugged in.
  std::vector<PadRecord> pads() const;
  /// Open bus connections now.
  int open_connections() const;

  tl::expected<std::unique_ptr<GamepadBusConnection>, GamepadBusError> connect() override;

 private:
  class Connection;
  class Target;
  friend class Connection;
  friend class Target;

  mutable std::mutex mutex_;
  std::optional<GamepadBusError> connect_failure_;
  std::optional<GamepadBusError> plug_in_failure_;
  std::optional<GamepadBusError> wait_ready_failure_;
  std::optional<GamepadBusError> submit_failure_;
  std::optional<GamepadBusError> unplug_failure_;
  std::vector<PadRecord> pads_;
  int open_connections_ = 0;
};

}  // namespace platform
