#pragma once
// The physical keys of a keyboard as three vocabularies know them: the USB HID usage (page 7,
// written 0x0007xxxx), the Linux evdev code, and the W3C UI Events "code" name.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

/// One key in the three vocabularies.
struct PhysicalKey {
  std::uint32_t usage = 0;  // 0x0007xxxx
  std::uint16_t evdev = 0;
  std::string_view name;  // "KeyK", "ControlLeft"
};

/// Every key the table knows, in USB usage order.
std::span<const PhysicalKey> physical_keys();
std::optional<PhysicalKey> physical_key_from_usage(std::uint32_t usage);
std::optional<PhysicalKey> physical_key_from_evdev(std::uint16_t evdev);
std::optional<PhysicalKey> physical_key_from_name(std::string_view name);

}  // namespace platform
