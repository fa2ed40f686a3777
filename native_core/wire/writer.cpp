#include "native_core/wire/writer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace native_core::wire {
namespace {

constexpr std::size_t kMaxMessage =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

}  // namespace

WireWriter::WireWriter(BufferAllocator allocator, std::int32_t initial) : allocator_(allocator) {
  const std::int32_t capacity = std::max<std::int32_t>(initial, 1);
  data_ = allocator_.resize(nullptr, 0, capacity);
  if (data_ == nullptr) throw std::bad_alloc();
  capacity_ = static_cast<std::size_t>(capacity);
}

WireWriter::WireWriter(WireWriter&& other) noexcept
    : allocator_(other.allocator_),
      data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

WireWriter::~WireWriter() {
  if (data_ != nullptr) allocator_.free(data_, static_cast<std::int32_t>(capacity_));
}

void WireWriter::reserve(std::size_t more) {
  if (more > kMaxMessage - length_) throw std::length_error("bridge message larger than 2 GiB");
  const std::size_t needed = length_ + more;
  if (needed <= capacity_) return;
  const std::size_t grown = std::min(kMaxMessage, std::max(needed, capacity_ * 2));
  std::uint8_t* data = allocator_.resize(data_, static_cast<std::uint32_t>(capacity_),
                                         static_cast<std::int32_t>(grown));
  if (data == nullptr) throw std::bad_alloc();
  data_ = data;
  capacity_ = grown;
}

void WireWriter::append(const void* bytes, std::size_t n) {
  if (n == 0) return;
  reserve(n);
  std::memcpy(data_ + length_, bytes, n);
  length_ += n;
}

void WireWriter::write_count(std::size_t count) {
  if (count > kMaxMessage) throw std::length_error("bridge list longer than 2^31 - 1 elements");
  write_fixed(static_cast<std::int32_t>(count));
}

void WireWriter::write_string(std::string_view text) {
  write_count(text.size());
  append(text.data(), text.size());
}

OwnedBuffer WireWriter::take() {
  OwnedBuffer out(std::exchange(data_, nullptr), static_cast<std::int32_t>(length_),
                  static_cast<std::int32_t>(capacity_), allocator_);
  length_ = 0;
  capacity_ = 0;
  return out;
}

}  // namespace native_core::wire
