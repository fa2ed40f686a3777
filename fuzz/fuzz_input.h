#pragma once
// Splits a fuzz input into the parts a harness needs: a leading selector byte and the rest.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

struct Input {
  std::span<const std::uint8_t> bytes;

  /// Takes the first byte (0 when there is none).
  std::uint8_t take_byte() {
    if (bytes.empty()) return 0;
    auto b = bytes.front();
    bytes = bytes.subspan(1);
    return b;
  }

  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

inline Input input_of(const std::uint8_t* data, std::size_t size) {
  return Input{std::span<const std::uint8_t>(data, size)};
}

/// Stops the run the way a sanitizer would, so the fuzzer keeps the input.
[[noreturn]] inline void fail_property() { __builtin_trap(); }

}  // namespace fuzz
