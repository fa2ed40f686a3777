#pragma once
// Writes RGBA pixels as a PNG file, so that a test can leave a picture of what it drew.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace test_support {

/// Writes `rgba` (`width` x `height` pixels, four bytes each, rows top first) to `path`,
/// creating its folder; false when the size does not match or the file cannot be written.
bool save_png(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
              std::span<const std::uint8_t> rgba);

/// Where a test program's screenshot `name` goes: the screenshots folder of its build, beside
/// the folder of the test programs.
std::filesystem::path screenshot_path(const std::string& name);

}  // namespace test_support
