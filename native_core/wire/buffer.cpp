#include "native_core/wire/buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace native_core::wire {
namespace {

// The address an empty buffer gets: never dereferenced, never freed.
alignas(std::max_align_t) std::uint8_t empty_buffer[1];

bool is_empty_buffer(const std::uint8_t* buffer) { return buffer == empty_buffer; }

}  // namespace

std::uint8_t* buffer_new(std::int32_t length) {
  if (length < 0) return nullptr;
  if (length == 0) return empty_buffer;
  return static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(length), 1));
}

std::uint8_t* buffer_resize(std::uint8_t* buffer, std::uint32_t capacity,
                            std::int32_t new_capacity) {
  if (new_capacity < 0) return nullptr;
  if (buffer == nullptr || is_empty_buffer(buffer) || capacity == 0) {
    if (buffer != nullptr && !is_empty_buffer(buffer)) std::free(buffer);
    return buffer_new(new_capacity);
  }
  if (new_capacity == 0) {
    std::free(buffer);
    return empty_buffer;
  }
  auto* grown =
      static_cast<std::uint8_t*>(std::realloc(buffer, static_cast<std::size_t>(new_capacity)));
  if (grown == nullptr) return nullptr;
  if (static_cast<std::uint32_t>(new_capacity) > capacity) {
    std::memset(grown + capacity, 0, static_cast<std::size_t>(new_capacity) - capacity);
  }
  return grown;
}

void buffer_free(std::uint8_t* buffer, std::int32_t /*capacity*/) {
  if (buffer == nullptr || is_empty_buffer(buffer)) return;
  std::free(buffer);
}

OwnedBuffer& OwnedBuffer::operator=(OwnedBuffer&& other) noexcept {
  if (this != &other) {
    reset();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    allocator_ = other.allocator_;
  }
  return *this;
}

void OwnedBuffer::shrink_to_fit() {
  if (data_ == nullptr || capacity_ == length_) return;
  if (auto* shrunk = allocator_.resize(data_, static_cast<std::uint32_t>(capacity_), length_)) {
    data_ = shrunk;
    capacity_ = length_;
  }
}

std::uint8_t* OwnedBuffer::release() {
  length_ = 0;
  capacity_ = 0;
  return std::exchange(data_, nullptr);
}

void OwnedBuffer::reset() {
  if (data_ != nullptr) allocator_.free(data_, capacity_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

}  // namespace native_core::wire
