#pragma once
// Writing one message of the bridge encoding into a buffer of the bridge allocator, so that the
// finished bytes can be handed over without a copy.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "native_core/wire/buffer.h"

namespace native_core::wire {

/// Appends values; a message beyond 2 GiB or an exhausted allocator throws std::length_error or
/// std::bad_alloc (the call frame turns either into a panic reply).
class WireWriter {
 public:
  explicit WireWriter(BufferAllocator allocator = kNativeAllocator, std::int32_t initial = 64);
  WireWriter(WireWriter&& other) noexcept;
  WireWriter& operator=(WireWriter&&) = delete;
  WireWriter(const WireWriter&) = delete;
  ~WireWriter();

  void append(const void* bytes, std::size_t n);

  template <class T>
  requires std::is_arithmetic_v<T>
  void write_fixed(T value) {
    append(&value, sizeof(T));  // little-endian hosts, as the wire
  }
  void write_bool(bool value) { write_fixed<std::uint8_t>(value ? 1 : 0); }
  /// The i32 count of a text, list or map.
  void write_count(std::size_t count);
  void write_string(std::string_view text);

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return length_; }

  /// The bytes written, with their memory; the writer is empty afterwards.
  OwnedBuffer take();

 private:
  void reserve(std::size_t more);

  BufferAllocator allocator_;
  std::uint8_t* data_ = nullptr;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace native_core::wire
