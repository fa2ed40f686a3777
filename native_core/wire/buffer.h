#pragma once
// The byte buffers that cross the bridge: argument buffers that the UI asks native_core for,
// and the reply buffers native_core hands to the UI. All come from one allocator, so either side
// may free what the other made.

#include <cstddef>
#include <cstdint>

namespace native_core::wire {

/// A zero-filled buffer of `length` bytes. Length 0 gives a non-null pointer that owns no
/// memory; a negative length or an exhausted allocator gives null.
std::uint8_t* buffer_new(std::int32_t length);

/// Grows (new bytes zero-filled) or shrinks a buffer of `buffer_new`; returns its possibly moved
/// address, or null (the old buffer kept) when the allocator is exhausted or `new_capacity` is
/// negative.
std::uint8_t* buffer_resize(std::uint8_t* buffer, std::uint32_t capacity,
                            std::int32_t new_capacity);

/// Frees a buffer of `buffer_new` or `buffer_resize`; null and empty buffers free nothing.
void buffer_free(std::uint8_t* buffer, std::int32_t capacity);

/// How a writer gets and returns its memory: the native allocator above, or the bridge's own
/// exports when the UI side writes an argument buffer.
struct BufferAllocator {
  std::uint8_t* (*resize)(std::uint8_t* buffer, std::uint32_t capacity, std::int32_t new_capacity);
  void (*free)(std::uint8_t* buffer, std::int32_t capacity);
};

inline constexpr BufferAllocator kNativeAllocator{&buffer_resize, &buffer_free};

/// A buffer with its owner's allocator; frees it when dropped unless released.
class OwnedBuffer {
 public:
  OwnedBuffer() = default;
  OwnedBuffer(std::uint8_t* data, std::int32_t length, std::int32_t capacity,
              BufferAllocator allocator = kNativeAllocator)
      : data_(data), length_(length), capacity_(capacity), allocator_(allocator) {}
  OwnedBuffer(OwnedBuffer&& other) noexcept { *this = static_cast<OwnedBuffer&&>(other); }
  OwnedBuffer& operator=(OwnedBuffer&& other) noexcept;
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;
  ~OwnedBuffer() { reset(); }

  std::uint8_t* data() const { return data_; }
  std::int32_t length() const { return length_; }
  std::int32_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }

  /// Shrinks the memory to the length (a reply handed over as exactly its bytes).
  void shrink_to_fit();
  /// Gives up ownership; the caller frees with the allocator.
  std::uint8_t* release();
  void reset();

 private:
  std::uint8_t* data_ = nullptr;
  std::int32_t length_ = 0;
  std::int32_t capacity_ = 0;
  BufferAllocator allocator_ = kNativeAllocator;
};

}  // namespace native_core::wire
