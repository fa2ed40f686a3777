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
  void fail_connect(std::optional<Error> error);
  void fail_plug_in(std::optional<Error> error);
  void fail_wait_ready(std::optional<Error> error);
  void fail_submit(std::optional<Error> error);
  void fail_unplug(std::optional<Error> error);

  /// Every pad in the order they were plugged in.
  std::vector<PadRecord> pads() const;
  /// Open bus connections now.
  int open_connections() const;

  Result<std::unique_ptr<GamepadBusConnection>> connect() override;

 private:
  class Connection;
  class Target;
  friend class Connection;
  friend class Target;

  mutable std::mutex mutex_;
  std::optional<Error> connect_failure_;
  std::optional<Error> plug_in_failure_;
  std::optional<Error> wait_ready_failure_;
  std::optional<Error> submit_failure_;
  std::optional<Error> unplug_failure_;
  std::vector<PadRecord> pads_;
  int open_connections_ = 0;
};

}  // namespace platform
