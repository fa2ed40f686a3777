#pragma once
// Copying rows of 32-bit pixels while setting bits in each (an opaque alpha, a colour channel).

#include <cstdint>
#include <cstring>

namespace platform::detail {

/// Copies `count` 32-bit pixels from `src` to `dst` (either may be unaligned) with `bits` set
/// in each.
inline void copy_pixels_setting(const std::uint8_t* src, std::uint8_t* dst, std::uint32_t count,
                                std::uint32_t bits) {
  // In blocks of a fixed size, which the compiler turns into vector code.
  constexpr std::uint32_t kBlock = 8;
  std::uint32_t x = 0;
  for (; x + kBlock <= count; x += kBlock) {
    std::uint32_t block[kBlock];
    std::memcpy(block, src + std::size_t{x} * 4, sizeof block);
    for (auto& pixel : block) pixel |= bits;
    std::memcpy(dst + std::size_t{x} * 4, block, sizeof block);
  }
  for (; x < count; ++x) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, src + std::size_t{x} * 4, 4);
    pixel |= bits;
    std::memcpy(dst + std::size_t{x} * 4, &pixel, 4);
  }
}

}  // namespace platform::detail
