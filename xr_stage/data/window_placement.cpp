#include "xr_stage/data/window_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace xr_stage::data {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Reduces an angle to (-pi, pi]. Values already inside are left untouched: a round trip through
// [0, 2pi) would move a negative angle by a few ulps and break the exact touching test.
float wrap(float a) {
  float r = std::fmod(a, 2.0f * kPi);
  if (r <= -kPi) r += 2.0f * kPi;
  if (r > kPi) r -= 2.0f * kPi;
  return r;
}

float dist(float a) { return std::fabs(wrap(a)); }

}  // namespace

Placement place_window(PlacementRequest request) {
  const glm::vec3 c = request.camera.translation;
  const glm::vec3 back = request.camera.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  const float yaw0 =
      back.x * back.x + back.z * back.z > 0.0001f ? std::atan2(-back.x, back.z) : 0.0f;

  const auto& panels = request.panels;
  float radius = 5.0f;
  float height = c.y;
  if (!panels.empty()) {
    float distance = 0.0f;
    float ys = 0.0f;
    for (const auto& p : panels) {
      distance += std::sqrt((p.x - c.x) * (p.x - c.x) + (p.z - c.z) * (p.z - c.z));
      ys += p.y;
    }
    const float n = static_cast<float>(panels.size());
    radius = std::clamp(distance / n, 1.5f, 15.0f);
    height = ys / n;
  }

  // NaN gaps fail the comparison and take the floor too.
  const float gap = request.gap >= 0.05f ? request.gap : 0.05f;
  const float u = (request.width + gap) / radius * 0.5f;
  std::vector<float> az;
  std::vector<float> half;
  for (const auto& p : panels) {
    az.push_back(std::atan2(p.x - c.x, -(p.z - c.z)));
    half.push_back((p.width + gap) / radius * 0.5f);
  }
  const auto is_free = [&](float theta) {
    for (std::size_t i = 0; i < az.size(); ++i) {
      if (half[i] + u > dist(theta - az[i])) return false;
    }
    return true;
  };

  float yaw = yaw0;
  if (!is_free(yaw0)) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < az.size(); ++i) {
      if (dist(yaw0 - az[i]) < dist(yaw0 - az[nearest])) nearest = i;
    }
    const bool forward_positive = wrap(yaw0 - az[nearest]) >= 0.0f;
    std::optional<float> best;
    float best_score = 0.0f;
    for (std::size_t i = 0; i < az.size(); ++i) {
      for (const float candidate : {az[i] + half[i] + u, az[i] - half[i] - u}) {
        if (!is_free(candidate)) continue;
        const float side = wrap(candidate - az[nearest]);
        const bool forward = forward_positive ? side > 0.0f : side < 0.0f;
        const float score = dist(candidate - yaw0) - (forward ? 0.001f : 0.0f);
        if (!best || score < best_score) {
          best = candidate;
          best_score = score;
        }
      }
    }
    if (!best) {
      for (int k = 0; k < 360; ++k) {
        const float l = static_cast<float>(k) / 360.0f * 2.0f * kPi - kPi;
        if (is_free(l) && (!best || dist(l - yaw0) < dist(*best - yaw0))) best = l;
      }
    }
    if (!best) {
      best = forward_positive ? az[nearest] + half[nearest] + u : az[nearest] - half[nearest] - u;
    }
    yaw = *best;
  }

  Placement out;
  out.curvature =
      request.curvature > 0.001f ? std::clamp(request.width / (radius * kPi), 0.0f, 1.0f) : 0.0f;
  if (request.mirrored) {
    const float eps = std::cos(kPi / 2.0f);
    out.transform.rotation = glm::quat(eps * std::cos(yaw / 2.0f), std::cos(yaw / 2.0f),
                                       eps * std::sin(yaw / 2.0f), std::sin(yaw / 2.0f));
  } else {
    out.transform.rotation = glm::angleAxis(-yaw, glm::vec3(0.0f, 1.0f, 0.0f));
  }
  out.transform.translation = {c.x + std::sin(yaw) * radius, height, c.z - std::cos(yaw) * radius};
  return out;
}

}  // namespace xr_stage::data
