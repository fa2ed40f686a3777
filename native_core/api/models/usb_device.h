#pragma once
// A USB device as the diagnostics list shows it.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/common_kox/json/schema.h"

namespace native_core::api::models {

/// One interface of a USB device; the text is empty when the interface has none.
struct UsbDeviceInterface {
  std::uint8_t interface_number = 0;
  std::string interface_string;

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = UsbDeviceInterface;
    return json::record("UsbDeviceInterface", json::field("interface_number", &S::interface_number),
                        json::field("interface_string", &S::interface_string));
  }
  bool operator==(const UsbDeviceInterface&) const = default;
};

/// One USB device; each text is empty when the device reports none.
struct UsbDevice {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::string product_string;
  std::string manufacturer_string;
  std::string serial_number;
  std::vector<UsbDeviceInterface> interfaces;

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = UsbDevice;
    return json::record("UsbDevice", json::field("vendor_id", &S::vendor_id),
                        json::field("product_id", &S::product_id),
                        json::field("product_string", &S::product_string),
                        json::field("manufacturer_string", &S::manufacturer_string),
                        json::field("serial_number", &S::serial_number),
                        json::field("interfaces", &S::interfaces));
  }
  bool operator==(const UsbDevice&) const = default;
};

}  // namespace native_core::api::models
