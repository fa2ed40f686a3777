#pragma once
// Device-supplied bytes as text: checking UTF-8, and decoding it with replacement characters.

#include <cstdint>
#include <span>
#include <string>

namespace glasses_drivers {

/// True when `bytes` are well-formed UTF-8 (no overlong forms, surrogates or values past
/// U+10FFFF).
bool valid_utf8(std::span<const std::uint8_t> bytes);

/// The text of `bytes`, every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::span<const std::uint8_t> bytes);

}  // namespace glasses_drivers
