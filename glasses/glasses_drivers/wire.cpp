#include "glasses/glasses_drivers/wire.h"

#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace glasses_drivers::wire {
namespace {

template <class U>
U get_le(std::span<const std::uint8_t> b) {
  U v = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(U{b[i]} << (8 * i));
  return v;
}

}  // namespace

Decoded<std::span<const std::uint8_t>> ByteReader::take(std::size_t count) {
  if (count > remaining()) {
    return tl::unexpected(DecodeError{
        DecodeError::Kind::EndOfInput,
        fmt::format("unexpected end of input: {} bytes needed, {} left", count, remaining())});
  }
  auto part = bytes_.subspan(position_, count);
  position_ += count;
  return part;
}

Decoded<std::uint8_t> ByteReader::u8() {
  return take(1).map([](auto b) { return b[0]; });
}
Decoded<std::uint16_t> ByteReader::u16() { return take(2).map(get_le<std::uint16_t>); }
Decoded<std::uint32_t> ByteReader::u32() { return take(4).map(get_le<std::uint32_t>); }
Decoded<std::uint64_t> ByteReader::u64() { return take(8).map(get_le<std::uint64_t>); }
Decoded<float> ByteReader::f32() {
  return u32().map([](std::uint32_t bits) { return std::bit_cast<float>(bits); });
}
Decoded<double> ByteReader::f64() {
  return u64().map([](std::uint64_t bits) { return std::bit_cast<double>(bits); });
}

Decoded<bool> ByteReader::boolean() {
  auto byte = u8();
  if (!byte) return tl::unexpected(byte.error());
  if (*byte > 1) {
    return tl::unexpected(DecodeError{DecodeError::Kind::InvalidBool,
                                      fmt::format("invalid boolean value: {}", *byte)});
  }
  return *byte == 1;
}

Decoded<bool> ByteReader::option_tag() {
  auto byte = u8();
  if (!byte) return tl::unexpected(byte.error());
  if (*byte > 1) {
    return tl::unexpected(DecodeError{DecodeError::Kind::InvalidTag,
                                      fmt::format("invalid tag for an optional value: {}", *byte)});
  }
  return *byte == 1;
}

Decoded<std::string> ByteReader::text() {
  auto length = u64();
  if (!length) return tl::unexpected(length.error());
  if (*length > std::numeric_limits<std::size_t>::max()) {
    return tl::unexpected(DecodeError{DecodeError::Kind::LengthOverflow,
                                      fmt::format("text length {} does not fit", *length)});
  }
  auto bytes = take(static_cast<std::size_t>(*length));
  if (!bytes) return tl::unexpected(bytes.error());
  if (!is_valid_utf8(*bytes)) {
    return tl::unexpected(DecodeError{DecodeError::Kind::InvalidUtf8, "text is not valid UTF-8"});
  }
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text) {
  put_u64(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

bool is_valid_utf8(std::span<const std::uint8_t> s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::uint8_t c = s[i];
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size() || (s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace glasses_drivers::wire
