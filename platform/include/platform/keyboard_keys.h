#pragma once
// The one table of keyboard keys and the vocabularies that name them: the USB HID usage (page 7,
// written 0x0007xxxx), the Linux evdev code, the X keysym the key types on a US layout, the W3C
// UI Events "code" name, and the desktop's (XKB's) name of the key's place. Every other key
// vocabulary of the system maps onto this one by the W3C name.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

/// One key in every vocabulary; 0 or empty where a vocabulary has no word for it.
struct PhysicalKey {
  std::uint32_t usage = 0;  // 0x0007xxxx
  std::uint16_t evdev = 0;
  std::uint32_t keysym = 0;
  std::string_view name;  // "KeyK", "ControlLeft"
  std::string_view xkb;   // "AC08", "LCTL"
};

/// Every key the table knows: the keys with a usage in usage order, then the others.
std::span<const PhysicalKey> physical_keys();
/// Lookups by one vocabulary; 0 and the empty name find nothing.
std::optional<PhysicalKey> physical_key_from_usage(std::uint32_t usage);
std::optional<PhysicalKey> physical_key_from_evdev(std::uint16_t evdev);
std::optional<PhysicalKey> physical_key_from_name(std::string_view name);
/// By the desktop's name or one of its common aliases ("LMTA" for "LWIN").
std::optional<PhysicalKey> physical_key_from_xkb(std::string_view xkb);

}  // namespace platform
