#pragma once
// The compact binary form that glasses events and commands take between the renderer and the
// VITURE helper process: little-endian fixed widths, no padding, enums as a u32 index.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace glasses_drivers::wire {

/// Why bytes did not decode; `text` is for logs.
struct DecodeError {
  enum class Kind {
    EndOfInput,
    InvalidValue,
    InvalidTag,
    InvalidBool,
    LengthOverflow,
    InvalidUtf8
  };
  Kind kind = Kind::EndOfInput;
  std::string text;
};

template <class T>
using Decoded = tl::expected<T, DecodeError>;

/// Reads fields one after another from a byte string it does not own.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

  Decoded<std::uint8_t> u8();
  Decoded<std::uint16_t> u16();
  Decoded<std::uint32_t> u32();
  Decoded<std::uint64_t> u64();
  Decoded<float> f32();
  Decoded<double> f64();
  /// 0 or 1; any other byte is an invalid boolean.
  Decoded<bool> boolean();
  /// The tag of an optional value: false for 0 (absent), true for 1 (present).
  Decoded<bool> option_tag();
  /// A u64 byte length, then that many bytes of UTF-8. The length is checked against what is
  /// left before anything is allocated.
  Decoded<std::string> text();

 private:
  Decoded<std::span<const std::uint8_t>> take(std::size_t count);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

inline void put_u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }

template <class U>
void put_le(std::vector<std::uint8_t>& out, U v) {
  for (std::size_t i = 0; i < sizeof(U); ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) { put_le(out, v); }
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) { put_le(out, v); }
inline void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) { put_le(out, v); }
inline void put_f32(std::vector<std::uint8_t>& out, float v) {
  put_le(out, std::bit_cast<std::uint32_t>(v));
}
inline void put_f64(std::vector<std::uint8_t>& out, double v) {
  put_le(out, std::bit_cast<std::uint64_t>(v));
}
inline void put_bool(std::vector<std::uint8_t>& out, bool v) { out.push_back(v ? 1 : 0); }
void put_text(std::vector<std::uint8_t>& out, const std::string& text);

/// Little-endian reads at a byte offset of a report whose length the caller has checked.
inline std::uint16_t le_u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t le_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
/// U+10FFFF).
bool is_valid_utf8(std::span<const std::uint8_t> bytes);

}  // namespace glasses_drivers::wire
