#pragma once
// The machine's USB devices: one enumeration, and a watch that reports devices as they are
// plugged in and out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

/// One interface of a device; `text` is empty when the interface has no string.
struct UsbInterfaceInfo {
  std::uint8_t number = 0;
  std::string text;
  bool operator==(const UsbInterfaceInfo&) const = default;
};

/// One device. `id` names it while it stays plugged in; the texts are empty when the device
/// reports none or cannot be opened to read them.
struct UsbDeviceInfo {
  std::string id;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::string product;
  std::string manufacturer;
  std::string serial_number;
  std::vector<UsbInterfaceInfo> interfaces;
  bool operator==(const UsbDeviceInfo&) const = default;
};

/// A change seen by a watch. A disconnected device carries its `id` (and the ids, when known).
struct UsbHotplugEvent {
  enum class Kind { Connected, Disconnected };
  Kind kind = Kind::Connected;
  UsbDeviceInfo device;
};

/// A running watch: events arrive on its own thread until it ends or is dropped. Dropping it
/// stops the thread; `on_end` is then not called.
class UsbWatch {
 public:
  virtual ~UsbWatch() = default;
};

struct UsbWatchCallbacks {
  std::function<void(const UsbHotplugEvent&)> on_event;
  /// The watch has ended by itself (the facility went away); no event follows.
  std::function<void()> on_end;
};

class UsbFacility {
 public:
  virtual ~UsbFacility() = default;
  /// Every device now, in the system's order.
  virtual Result<std::vector<UsbDeviceInfo>> devices() = 0;
  /// Starts watching; the callbacks run on the watch's thread, one at a time.
  virtual Result<std::unique_ptr<UsbWatch>> watch(UsbWatchCallbacks callbacks) = 0;
};

/// The process's facility: the fake when use_fake_backends() (no devices), else libusb.
std::shared_ptr<UsbFacility> usb_facility();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<UsbFacility> set_usb_facility(std::shared_ptr<UsbFacility> facility);

}  // namespace platform
