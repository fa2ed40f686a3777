#pragma once
// One HID interface as the HID layer lists it, and the HID layer's errors.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

namespace glasses_drivers::hidapi_wrapper {

/// One HID interface (not one USB device) as enumerated.
struct DeviceInfo {
  /// Absent when the HID library could not give them as valid text.
  std::optional<std::string> serial_number;
  std::optional<std::string> manufacturer_string;
  std::optional<std::string> product_string;
  /// The platform path the interface opens by, byte for byte; empty when unknown.
  std::string path;
  /// -1 when the platform does not report one.
  std::int32_t interface_number = -1;
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::uint16_t release_number = 0;
  std::uint16_t usage_page = 0;
  std::uint16_t usage = 0;

  bool operator==(const DeviceInfo&) const = default;
};

/// The record as debug lines and error texts show it, its fields named, ids in hexadecimal.
std::string debug_text(const DeviceInfo& info);

/// An error of the HID layer.
struct HidApiError {
  enum class Kind {
    InitializationError,
    OpenHidDeviceError,
    NotSupported,
    OpenHidDeviceWithDeviceInfoError,
    InvalidZeroSizeData,
    InvalidUTF8,
    ReadError,
    WriteError,
    SendFeatureReportError,
    GetFeatureReportError,
    SetBlockingModeError,
    GetStringError,
    GetIndexedStringError,
    GetReportDescriptorError,
    GetDeviceInfoError,
    WrapSysDeviceError,
    Other,
  };
  Kind kind = Kind::Other;
  /// The record that could not be opened (OpenHidDeviceWithDeviceInfoError).
  std::optional<DeviceInfo> device_info;
  /// The HID library's own text (Other).
  std::string message;

  static HidApiError of(Kind kind) { return {kind, std::nullopt, {}}; }
  static HidApiError other(std::string message) {
    return {Kind::Other, std::nullopt, std::move(message)};
  }
  static HidApiError cannot_open(DeviceInfo info) {
    return {Kind::OpenHidDeviceWithDeviceInfoError, std::move(info), {}};
  }

  /// "Failed to open HID device", "HID error: <library text>", ...
  std::string display() const;
  /// The variant name, with the payload where there is one.
  std::string debug() const;

  bool operator==(const HidApiError&) const = default;
};

template <class T>
using HidResult = tl::expected<T, HidApiError>;

/// Each byte as two lower-case hexadecimal digits: 0a ff → "0aff".
std::string hex_string(std::span<const std::uint8_t> bytes);

}  // namespace glasses_drivers::hidapi_wrapper
