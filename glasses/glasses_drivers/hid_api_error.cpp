#include "glasses/glasses_drivers/hid_api_error.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace glasses_drivers::hidapi_wrapper {
namespace {

struct KindTexts {
  std::string_view name;
  std::string_view display;
};

constexpr std::array<KindTexts, 17> kKinds = {{
    {"InitializationError", "Failed to initialize HID API"},
    {"OpenHidDeviceError", "Failed to open HID device"},
    {"NotSupported", "HID operation not supported"},
    {"OpenHidDeviceWithDeviceInfoError", "Failed to open HID device with device info"},
    {"InvalidZeroSizeData", "Invalid zero size data"},
    {"InvalidUTF8", "Invalid UTF-8 string"},
    {"ReadError", "Failed to read from HID device"},
    {"WriteError", "Failed to write to HID device"},
    {"SendFeatureReportError", "Failed to send feature report"},
    {"GetFeatureReportError", "Failed to get feature report"},
    {"SetBlockingModeError", "Failed to set blocking mode"},
    {"GetStringError", "Failed to get string from device"},
    {"GetIndexedStringError", "Failed to get indexed string"},
    {"GetReportDescriptorError", "Failed to get report descriptor"},
    {"GetDeviceInfoError", "Failed to get device info"},
    {"WrapSysDeviceError", "Failed to wrap system device"},
    {"Other", "HID error: "},
}};

const KindTexts& texts(HidApiError::Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// A C string literal: quotes, backslashes and bytes outside printable ASCII escaped.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string debug_text(const DeviceInfo& info) {
  return fmt::format("DeviceInfo {{ vendor_id: 0x{:04X}, product_id: 0x{:04X}, path: {} }}",
                     info.vendor_id, info.product_id, quoted(info.path));
}

std::string HidApiError::display() const {
  if (kind == Kind::Other) return fmt::format("HID error: {}", message);
  return std::string(texts(kind).display);
}

std::string HidApiError::debug() const {
  const auto name = texts(kind).name;
  if (kind == Kind::Other) return fmt::format("{}({})", name, quoted(message));
  if (kind == Kind::OpenHidDeviceWithDeviceInfoError && device_info) {
    return fmt::format("{} {{ device_info: {} }}", name, debug_text(*device_info));
  }
  return std::string(name);
}

std::string hex_string(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

}  // namespace glasses_drivers::hidapi_wrapper
