#pragma once
// Writes RGBA pixels as a PNG file, so that a test can leave a picture of what it drew.

#include <cstdint>
#include <filesystem>
#include <span>

namespace test_support {

/// Writes `rgba` (`width` x `height` pixels, four bytes each, rows top first) to `path`,
/// creating its folder; false when the size does not match or the file cannot be written.
bool save_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
              std::span<const std::uint8_t> rgba);

}  // namespace test_support
