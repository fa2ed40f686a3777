#pragma once
// Which supported glasses are plugged in: the USB devices classified by their ids, a list of
// the connected glasses, and a hot-plug watch that streams the whole list after every change.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "native_core/api/models/ar_device.h"
#include "native_core/api/models/usb_device.h"
#include "native_core/api/services/event_sink.h"
#include "platform/usb_devices.h"

namespace native_core::api::models {

/// The name of a kind of device ("Xreal", "VitureBle"; "Remote" whatever its address).
std::string_view kind_name(const ar_driver_utils::ArDeviceType& type);
ArDevice openxr_device();
ArDevice virtual_device();
ArDevice remote_device(std::string address, std::string name);
/// USB glasses of the given kind: the kind's name with the product id ("Xreal (#1059)").
ArDevice usb_glasses(const platform::UsbDeviceInfo& device,
                     const ar_driver_utils::ArDeviceType& kind);

}  // namespace native_core::api::models

namespace native_core::api::services {

using models::ArDevice;
using models::UsbDevice;

class GlassesService {
 public:
  /// Over the process's USB facility.
  GlassesService();
  explicit GlassesService(std::shared_ptr<platform::UsbFacility> usb);
  /// Stops the watches it started; their streams end.
  ~GlassesService();
  GlassesService(GlassesService&&) = default;
  GlassesService& operator=(GlassesService&&) = default;

  /// Starts a hot-plug watch that sends the whole list to `sink` after each change of it. When
  /// no watch can start, the sink is released at once, which ends the stream.
  void set_listener(EventSink<std::vector<ArDevice>> sink);
  /// The glasses plugged in now, in the system's order; they become the stored list. When the
  /// USB devices cannot be listed, the stored list.
  std::vector<ArDevice> get_connected_devices() const;
  /// Every USB device, glasses or not; empty when they cannot be listed.
  std::vector<UsbDevice> list_usb_devices() const;

  /// Compact JSON of the list.
  static std::string usb_devices_to_json(const std::vector<UsbDevice>& devices);
  /// True for glasses with native ultrawide and 3DoF display modes. Product id first.
  static bool has_native_ultrawide_and_3dof(std::uint16_t product_id, std::uint16_t vendor_id);

  struct DeviceList {
    std::mutex mutex;
    std::vector<ArDevice> devices;
  };

 private:
  std::shared_ptr<platform::UsbFacility> usb_;
  std::shared_ptr<DeviceList> list_ = std::make_shared<DeviceList>();
  std::vector<std::unique_ptr<platform::UsbWatch>> watches_;
};

}  // namespace native_core::api::services
