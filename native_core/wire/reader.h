#pragma once
// Reading one message of the bridge encoding: little-endian values one after another, each read
// bounded by the buffer's length. The first failure is kept with its text and every later read
// fails at once, so decoders simply return false up the chain.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace native_core::wire {

/// Reader over one message; it does not own the bytes.
class WireReader {
 public:
  /// `limit` bytes may be read from `data`; `declared_length` is the number the sender says it
  /// wrote, checked by `finish`.
  WireReader(const std::uint8_t* data, std::size_t limit, std::int64_t declared_length)
      : data_(data), limit_(data == nullptr ? 0 : limit), declared_(declared_length) {}
  /// A reader over exactly `bytes`.
  explicit WireReader(std::string_view bytes)
      : WireReader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                   static_cast<std::int64_t>(bytes.size())) {}

  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return limit_ - position_; }

  /// Records the failure (the first one wins) and returns false.
  bool fail(std::string text);

  /// `n` bytes in place; fails with the short-read text when fewer remain.
  bool read_span(std::size_t n, const std::uint8_t*& out);

  /// A fixed-width little-endian number.
  template <class T>
  requires std::is_arithmetic_v<T>
  bool read_fixed(T& out) {
    const std::uint8_t* p = nullptr;
    if (!read_span(sizeof(T), p)) return false;
    std::memcpy(&out, p, sizeof(T));  // the bridge's hosts are little-endian, as the wire is
    return true;
  }

  bool read_bool(bool& out);

  /// An i32 count of a text, byte list, list or map; a negative count fails.
  bool read_count(std::int32_t& out);
  /// A count whose `count * element_size` bytes must still be there; more fails as a short read
  /// at once, so no reservation ever exceeds the message.
  bool read_bounded_count(std::size_t element_size, std::size_t& out);

  /// A well-formed UTF-8 text.
  bool read_string(std::string& out);

  /// The end check: the position must equal the declared length.
  bool finish();

 private:
  bool short_read(std::size_t needed);

  const std::uint8_t* data_;
  std::size_t limit_;
  std::int64_t declared_;
  std::size_t position_ = 0;
  bool failed_ = false;
  std::string failure_;
};

/// Where `bytes` stop being well-formed UTF-8: npos when they are; else the index of the bad
/// sequence, with its length (0 when the text ends inside it).
struct Utf8Check {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t valid_up_to = npos;
  std::size_t error_length = 0;
};
Utf8Check check_utf8(std::string_view bytes);

}  // namespace native_core::wire
