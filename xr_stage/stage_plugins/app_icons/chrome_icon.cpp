#include "xr_stage/stage_plugins/app_icons/chrome_icon.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace xr_stage::stage_plugins::app_icons {
namespace {

constexpr std::uint32_t kSide = 64;

// Distance to the circle around `centre` where the angle of p lies strictly between `from` and
// `to` (y downwards); elsewhere to the nearer of the two ends.
float arc_distance(glm::vec2 p, glm::vec2 centre, float radius, float from, float to,
                   glm::vec2 end_from, glm::vec2 end_to) {
  const glm::vec2 d = p - centre;
  const float angle = std::atan2(d.y, d.x);
  if (angle > from && angle < to) return std::fabs(glm::length(d) - radius);
  return std::min(glm::length(p - end_from), glm::length(p - end_to));
}

float reload_distance(glm::vec2 p) {
  // The gap at the bottom lies between 1.1 and 1.9 rad; the arrowhead sits on the right end.
  const glm::vec2 right_end(38.80394f, 45.36811f);
  const glm::vec2 left_end(27.150658f, 46.1945f);
  const glm::vec2 d = p - glm::vec2(32.0f, 32.0f);
  const float angle = std::atan2(d.y, d.x);
  const float ring = angle > 1.1f && angle < 1.9f
                         ? std::min(glm::length(p - right_end), glm::length(p - left_end))
                         : std::fabs(glm::length(d) - 15.0f);
  return std::min({ring, segment_distance(p, right_end, {39.80394f, 37.36811f}),
                   segment_distance(p, right_end, {46.80394f, 44.36811f})});
}

float icon_distance(ChromeIcon kind, glm::vec2 p) {
  switch (kind) {
    case ChromeIcon::Back:
      return std::min(segment_distance(p, {38, 18}, {24, 32}),
                      segment_distance(p, {24, 32}, {38, 46}));
    case ChromeIcon::Forward:
      return std::min(segment_distance(p, {26, 18}, {40, 32}),
                      segment_distance(p, {40, 32}, {26, 46}));
    case ChromeIcon::Reload:
      return reload_distance(p);
    case ChromeIcon::Arc:
      return arc_distance(p, {32, 50}, 26.0f, -2.45f, -0.69f, {11.973986f, 33.418118f},
                          {52.0524f, 33.450035f});
    case ChromeIcon::Close:
      return std::min(segment_distance(p, {19, 19}, {45, 45}),
                      segment_distance(p, {19, 45}, {45, 19}));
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
  img.data.assign(std::size_t{kSide} * kSide * 4, 255);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const float d = icon_distance(kind, {x + 0.5f, y + 0.5f});
      const float coverage = std::clamp((3.2f - d) / 1.6f, 0.0f, 1.0f);
      img.data[(std::size_t{y} * kSide + x) * 4 + 3] =
          static_cast<std::uint8_t>(std::floor(255.0f * coverage));
    }
  }
  return img;
}

}  // namespace xr_stage::stage_plugins::app_icons
