#include "engine/window/window.h"

#include <cmath>

namespace engine::window {
namespace {

// Rounds a non-negative pixel count; NaN and negatives give 0, huge values the largest count.
std::uint32_t to_pixels(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967295.0f) return UINT32_MAX;
  return static_cast<std::uint32_t>(std::lround(value));
}

bool usable_factor(float f) { return std::isfinite(f) && f > 0.0f; }

}  // namespace

void WindowResolution::set(float width, float height) {
  physical_width_ = to_pixels(width * scale_factor());
  physical_height_ = to_pixels(height * scale_factor());
}

void WindowResolution::set_scale_factor_override(std::optional<float> factor) {
  if (factor && usable_factor(*factor)) {
    scale_factor_override_ = factor;
  } else {
    scale_factor_override_.reset();
  }
}

void WindowResolution::set_base_scale_factor(float factor) {
  base_scale_factor_ = usable_factor(factor) ? factor : 1.0f;
}

std::optional<glm::vec2> Window::cursor_position() const {
  if (!physical_cursor_position) return std::nullopt;
  return glm::vec2(*physical_cursor_position / static_cast<double>(scale_factor()));
}

void Window::set_cursor_position(std::optional<glm::vec2> logical) {
  if (!logical) {
    physical_cursor_position.reset();
    return;
  }
  physical_cursor_position = glm::dvec2(*logical) * static_cast<double>(scale_factor());
  ++cursor_moves;
}

bool Monitor::contains(glm::ivec2 p) const {
  const auto x = static_cast<std::int64_t>(p.x) - physical_position.x;
  const auto y = static_cast<std::int64_t>(p.y) - physical_position.y;
  return x >= 0 && y >= 0 && x < static_cast<std::int64_t>(physical_width) &&
         y < static_cast<std::int64_t>(physical_height);
}

}  // namespace engine::window
