#include "shared/common_kox/data/capture_frame_size.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "shared/common_kox/numeric.h"

namespace common_kox::data {
namespace {

constexpr std::array<std::uint32_t, 6> kPresetWidths = {640, 1280, 1920, 2560, 3840, 7680};

std::uint32_t even_down(std::uint32_t value) { return value & ~std::uint32_t{1}; }

}  // namespace

double crop_even(double value) {
  const double floored = std::floor(value);
  if (std::fmod(floored, 2.0) == 0.0) return floored;
  return floored < 0 ? floored - 1 : floored + 1;
}

std::pair<std::uint32_t, std::uint32_t> output_frame_size(double width, double height,
                                                          Resolution resolution) {
  const std::uint32_t w = common_kox::saturating_cast<std::uint32_t>(width);
  const std::uint32_t h = common_kox::saturating_cast<std::uint32_t>(height);
  const auto index = static_cast<std::size_t>(resolution);
  if (index >= kPresetWidths.size()) return {even_down(w), even_down(h)};
  const std::uint32_t cap = kPresetWidths[index];
  // In single precision, as the sizes the panels were made with.
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  const float capped_height = std::floor(static_cast<float>(cap) / aspect);
  return {even_down(std::min(w, cap)),
          even_down(std::min(h, common_kox::saturating_cast<std::uint32_t>(capped_height)))};
}

}  // namespace common_kox::data
