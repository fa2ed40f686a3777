#pragma once
// A scripted USB bus: a test sets the device list, plugs and unplugs devices and makes listing or
// watching fail; every running watch sees the plugs at once, on the calling thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb_devices.h"

namespace platform {

class FakeUsbFacility final : public UsbFacility,
                              public std::enable_shared_from_this<FakeUsbFacility> {
 public:
  FakeUsbFacility() = default;
  explicit FakeUsbFacility(std::vector<UsbDeviceInfo> devices);

  // Script.
  void set_devices(std::vector<UsbDeviceInfo> devices);
  /// Adds the device to the list and reports it connected to every watch.
  void plug(const UsbDeviceInfo& device);
  /// Removes the device of that id and reports it disconnected (also when it was not listed).
  void unplug(const std::string& id);
  /// Reports an event without changing the list (a repeated or stray event).
  void emit(const UsbHotplugEvent& event);
  void fail_listing(std::optional<std::string> message);
  void fail_watch(std::optional<std::string> message);
  /// Ends every running watch as if the bus went away.
  void end_watches();

  std::size_t running_watches() const;

  Result<std::vector<UsbDeviceInfo>> devices() override;
  Result<std::unique_ptr<UsbWatch>> watch(UsbWatchCallbacks callbacks) override;

 private:
  class Watch;
  struct WatchState;
  void deliver(const UsbHotplugEvent& event);

  mutable std::mutex mutex_;
  std::vector<UsbDeviceInfo> devices_;
  std::optional<std::string> listing_failure_;
  std::optional<std::string> watch_failure_;
  std::vector<std::weak_ptr<WatchState>> watches_;
};

/// A device with these ids and no strings, named `id`.
UsbDeviceInfo fake_usb_device(std::string id, std::uint16_t vendor_id, std::uint16_t product_id);

}  // namespace platform
