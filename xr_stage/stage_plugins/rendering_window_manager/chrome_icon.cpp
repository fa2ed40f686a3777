#include "xr_stage/stage_plugins/rendering_window_manager/chrome_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

constexpr std::uint32_t kSide = 64;
constexpr float kStroke = 3.0f;  // half the stroke width, pixels

// Distance to the upper arc of a circle through the icon (a bent panel seen from above).
float arc_distance(glm::vec2 p) {
  const glm::vec2 centre(32.0f, 58.0f);
  const float radius = 30.0f;
  const float half_angle = 0.9f;  // radians either side of straight up
  const glm::vec2 d = p - centre;
  const float angle = std::atan2(d.x, -d.y);
  if (std::fabs(angle) <= half_angle) return std::fabs(glm::length(d) - radius);
  const float end = angle > 0 ? half_angle : -half_angle;
  const glm::vec2 tip = centre + radius * glm::vec2(std::sin(end), -std::cos(end));
  return glm::length(p - tip);
}

// Distance to a circle of radius 18 round the centre with a gap at the upper right, and the
// arrow head at the gap's end.
float reload_distance(glm::vec2 p) {
  const glm::vec2 centre(32.0f, 32.0f);
  const float radius = 18.0f;
  const glm::vec2 d = p - centre;
  const float angle = std::atan2(d.y, d.x);  // 0 to the right, positive downwards
  const float gap_from = -1.4f;              // the gap spans up to straight right
  float ring = std::fabs(glm::length(d) - radius);
  if (angle > gap_from && angle < 0.0f) {
    const glm::vec2 tip = centre + radius * glm::vec2(std::cos(gap_from), std::sin(gap_from));
    const glm::vec2 end = centre + glm::vec2(radius, 0.0f);
    ring = std::min(glm::length(p - tip), glm::length(p - end));
  }
  const glm::vec2 head = centre + radius * glm::vec2(std::cos(gap_from), std::sin(gap_from));
  return std::min({ring, segment_distance(p, head, head + glm::vec2(-9, -4)),
                   segment_distance(p, head, head + glm::vec2(-3, 9))});
}

float icon_distance(ChromeIcon kind, glm::vec2 p) {
  switch (kind) {
    case ChromeIcon::Back:
      return std::min(segment_distance(p, {40, 16}, {24, 32}),
                      segment_distance(p, {24, 32}, {40, 48}));
    case ChromeIcon::Forward:
      return std::min(segment_distance(p, {24, 16}, {40, 32}),
                      segment_distance(p, {40, 32}, {24, 48}));
    case ChromeIcon::Reload:
      return reload_distance(p);
    case ChromeIcon::Curvature:
      return arc_distance(p);
    case ChromeIcon::Close:
      return std::min(segment_distance(p, {18, 18}, {46, 46}),
                      segment_distance(p, {46, 18}, {18, 46}));
  }
  return 1e9f;
}

}  // namespace

float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

engine::render::Image make_chrome_icon(ChromeIcon kind) {
  engine::render::Image img;
  img.width = kSide;
  img.height = kSide;
  img.format = engine::render::ImageFormat::Rgba8;
  img.data.assign(std::size_t{kSide} * kSide * 4, 0);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const float d = icon_distance(kind, {x + 0.5f, y + 0.5f});
      // One pixel of soft edge so the stroke does not shimmer when the panel moves.
      const float coverage = std::clamp(kStroke + 0.5f - d, 0.0f, 1.0f);
      auto* px = &img.data[(std::size_t{y} * kSide + x) * 4];
      px[0] = px[1] = px[2] = 255;
      px[3] = static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
    }
  }
  return img;
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
