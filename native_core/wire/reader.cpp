#include "native_core/wire/reader.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

namespace native_core::wire {
namespace {

constexpr std::string_view kShortRead = "failed to fill whole buffer";
constexpr std::string_view kCapacityOverflow = "capacity overflow";

// Length of the sequence a lead byte starts, and the bounds of its second byte, per RFC 3629.
struct Lead {
  int length;
  std::uint8_t low;
  std::uint8_t high;
};

Lead lead_of(std::uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

}  // namespace

Utf8Check check_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const Lead lead = lead_of(s[i]);
    if (lead.length == 0) return {i, 1};
    std::size_t good = 1;
    for (int k = 1; k < lead.length; ++k) {
      if (i + k >= n) return {i, 0};
      const std::uint8_t c = s[i + k];
      const bool ok = k == 1 ? (c >= lead.low && c <= lead.high) : (c >= 0x80 && c <= 0xBF);
      if (!ok) return {i, good};
      ++good;
    }
    i += static_cast<std::size_t>(lead.length);
  }
  return {};
}

bool WireReader::fail(std::string text) {
  if (!failed_) {
    failed_ = true;
    failure_ = std::move(text);
  }
  return false;
}

bool WireReader::short_read(std::size_t needed) {
  const std::size_t at = position_;
  position_ = limit_;
  return fail(fmt::format("{} (needed {} bytes at offset {}, {} remain)", kShortRead, needed, at,
                          limit_ - at));
}

bool WireReader::read_span(std::size_t n, const std::uint8_t*& out) {
  if (failed_) return false;
  if (n > limit_ - position_) return short_read(n);
  out = data_ + position_;
  position_ += n;
  return true;
}

bool WireReader::read_bool(bool& out) {
  std::uint8_t b = 0;
  if (!read_fixed(b)) return false;
  out = b != 0;
  return true;
}

bool WireReader::read_count(std::int32_t& out) {
  if (!read_fixed(out)) return false;
  if (out < 0) return fail(std::string(kCapacityOverflow));
  return true;
}

bool WireReader::read_bounded_count(std::size_t element_size, std::size_t& out) {
  std::int32_t count = 0;
  if (!read_count(count)) return false;
  const auto n = static_cast<std::size_t>(count);
  if (element_size > 0 && n > remaining() / element_size) return short_read(n * element_size);
  out = n;
  return true;
}

bool WireReader::read_string(std::string& out) {
  std::size_t n = 0;
  const std::uint8_t* p = nullptr;
  if (!read_bounded_count(1, n) || !read_span(n, p)) return false;
  const std::string_view bytes(reinterpret_cast<const char*>(p), n);
  if (const Utf8Check check = check_utf8(bytes); check.valid_up_to != Utf8Check::npos) {
    if (check.error_length == 0) {
      return fail(fmt::format("incomplete utf-8 byte sequence from index {}", check.valid_up_to));
    }
    return fail(fmt::format("invalid utf-8 sequence of {} bytes from index {}", check.error_length,
                            check.valid_up_to));
  }
  out.assign(bytes);
  return true;
}

bool WireReader::finish() {
  if (failed_) return false;
  if (declared_ < 0 || static_cast<std::uint64_t>(declared_) != position_) {
    return fail(
        fmt::format("assertion `left == right` failed: left: {}, right: {}", declared_, position_));
  }
  return true;
}

}  // namespace native_core::wire
