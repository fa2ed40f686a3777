#include "xr_stage/controller_ui/dock_placement.h"

#include <algorithm>

#include <glm/common.hpp>

namespace xr_stage::controller_ui {

float dock_width(bool web_apps, std::optional<float> measured) {
  if (measured && *measured > 0.0f) return *measured;
  return web_apps ? kDockWidthWithWebApps : kDockWidthWithoutWebApps;
}

DockBox dock_box(glm::vec2 min, glm::vec2 max, float width) {
  DockBox box;
  box.lo = min + glm::vec2(8.0f, 8.0f);
  box.hi = max - glm::vec2(width + 8.0f, kDockHeight + 8.0f);
  box.hi = glm::max(box.hi, box.lo);
  return box;
}

glm::vec2 normalize_dock_point(glm::vec2 point, const DockBox& box) {
  const auto axis = [](float p, float lo, float hi, float flat) {
    if (!(hi > lo)) return flat;
    return std::clamp((p - lo) / (hi - lo), 0.0f, 1.0f);
  };
  return {axis(point.x, box.lo.x, box.hi.x, 0.5f), axis(point.y, box.lo.y, box.hi.y, 1.0f)};
}

bool is_default_dock_position(std::pair<float, float> stored) {
  const auto [x, y] = stored;
  return (x == -1.0f && y == -1.0f) || (x == 50.0f && y == 50.0f) || (x == 0.0f && y == 0.0f);
}

bool is_legacy_dock_position(std::pair<float, float> stored) {
  return !is_default_dock_position(stored) && (stored.first > 1.0f || stored.second > 1.0f);
}

std::pair<float, float> stored_dock_position(glm::vec2 normalised) {
  if (normalised.x == 0.0f && normalised.y == 0.0f) return {1e-6f, 0.0f};
  return {normalised.x, normalised.y};
}

glm::vec2 dock_position(glm::vec2 min, glm::vec2 max, float width, std::pair<float, float> stored,
                        std::optional<glm::vec2> live) {
  if (live) return *live;
  const DockBox box = dock_box(min, max, width);
  if (is_default_dock_position(stored)) {
    return {(min.x + max.x) / 2.0f - width / 2.0f, std::clamp(max.y - 96.0f, box.lo.y, box.hi.y)};
  }
  const glm::vec2 f(std::clamp(stored.first, 0.0f, 1.0f), std::clamp(stored.second, 0.0f, 1.0f));
  return box.lo + f * (box.hi - box.lo);
}

}  // namespace xr_stage::controller_ui
