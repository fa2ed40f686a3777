#pragma once
// Colours of the render layer: RGBA from 0 to 1 as displayed (sRGB-encoded, the values a picture
// file holds), blended as stored. Targets and images keep these values unchanged.

#include <cstdint>

#include <glm/vec4.hpp>

namespace engine::render {

/// One RGBA colour, each channel from 0 to 1.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  static constexpr Color rgba(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }
  static constexpr Color rgba_u8(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                 std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color none() { return {0, 0, 0, 0}; }

  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  glm::vec4 to_vec4() const { return {r, g, b, a}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine::render
