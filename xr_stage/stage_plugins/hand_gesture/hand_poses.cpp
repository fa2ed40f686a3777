// The pose tests. Distances mix pixel x and y with the landmark network's raw z, as stored.

#include "xr_stage/stage_plugins/hand_gesture/hand_poses.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace xr_stage::stage_plugins::hand_gesture {
namespace {

enum Landmark : std::size_t {
  Wrist = 0,
  ThumbMcp = 2,
  ThumbIp = 3,
  ThumbTip = 4,
  IndexMcp = 5,
  IndexPip = 6,
  IndexTip = 8,
  MiddleMcp = 9,
  MiddlePip = 10,
  MiddleTip = 12,
  RingMcp = 13,
  RingPip = 14,
  RingTip = 16,
  PinkyMcp = 17,
  PinkyPip = 18,
  PinkyTip = 20,
};

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

double dist2(const HandLandmark& a, const HandLandmark& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

double dist3(const HandLandmark& a, const HandLandmark& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// The palm width when it is usable (above machine epsilon), measured with `dist`.
template <class Dist>
std::optional<double> palm_width(const TrackedHand& hand, Dist dist) {
  const auto* a = landmark(hand, IndexMcp);
  const auto* b = landmark(hand, PinkyMcp);
  if (!a || !b) return std::nullopt;
  const double s = dist(*a, *b);
  if (!(s > kEpsilon)) return std::nullopt;
  return s;
}

// Both landmarks exist and lie within `limit` of each other by `dist`.
template <class Dist>
bool within(const TrackedHand& hand, std::size_t a, std::size_t b, double limit, Dist dist) {
  const auto* la = landmark(hand, a);
  const auto* lb = landmark(hand, b);
  return la && lb && dist(*la, *lb) <= limit;
}

// Folded in the image plane: the tip is near its knuckle, or not much farther from the wrist.
bool folded(const TrackedHand& hand, std::size_t tip, std::size_t mcp, double s2) {
  const auto* t = landmark(hand, tip);
  const auto* m = landmark(hand, mcp);
  const auto* w = landmark(hand, Wrist);
  if (!t || !m || !w) return false;
  if (dist2(*t, *m) <= 0.95 * s2) return true;
  return dist2(*t, *w) <= 1.25 * dist2(*m, *w);
}

bool thumb_touches_index_and_middle(const TrackedHand& hand, double s3) {
  return within(hand, ThumbTip, IndexTip, 0.38 * s3, dist3) &&
         within(hand, ThumbTip, MiddleTip, 0.38 * s3, dist3);
}

}  // namespace

const HandLandmark* landmark(const TrackedHand& hand, std::size_t index) {
  return passthrough::find_landmark(hand, index);
}

bool is_fist(const TrackedHand& hand) {
  if (hand.landmarks.empty()) return false;
  const auto s3 = palm_width(hand, dist3);
  if (!s3) return false;
  const auto* w = landmark(hand, Wrist);
  if (!w) return false;
  constexpr std::array<std::pair<std::size_t, std::size_t>, 4> fingers{
      {{IndexTip, IndexPip}, {MiddleTip, MiddlePip}, {RingTip, RingPip}, {PinkyTip, PinkyPip}}};
  for (const auto& [tip, pip] : fingers) {
    const auto* t = landmark(hand, tip);
    const auto* p = landmark(hand, pip);
    if (!t || !p) return false;
    if (dist3(*t, *p) > 0.45 * *s3) return false;
    if (dist3(*t, *w) > 1.1 * *s3) return false;
  }
  return within(hand, ThumbTip, IndexMcp, 0.55 * *s3, dist3);
}

bool is_three_finger_pinch(const TrackedHand& hand) {
  if (hand.landmarks.empty() || is_fist(hand)) return false;
  const auto s3 = palm_width(hand, dist3);
  if (!s3 || !thumb_touches_index_and_middle(hand, *s3)) return false;
  return dist3(*landmark(hand, IndexTip), *landmark(hand, MiddleTip)) / *s3 >= 0.22;
}

bool is_pinch(const TrackedHand& hand) {
  if (is_three_finger_pinch(hand) || hand.landmarks.empty() || is_fist(hand)) return false;
  const auto s3 = palm_width(hand, dist3);
  return s3 && within(hand, ThumbTip, IndexTip, 0.38 * *s3, dist3);
}

bool is_thumbs_up(const TrackedHand& hand) {
  if (hand.landmarks.empty()) return false;
  const auto s2 = palm_width(hand, dist2);
  if (!s2) return false;
  constexpr std::array<std::pair<std::size_t, std::size_t>, 4> fingers{
      {{IndexTip, IndexMcp}, {MiddleTip, MiddleMcp}, {RingTip, RingMcp}, {PinkyTip, PinkyMcp}}};
  for (const auto& [tip, mcp] : fingers) {
    if (!folded(hand, tip, mcp, *s2)) return false;
  }
  const auto* wrist = landmark(hand, Wrist);
  const auto* thumb_mcp = landmark(hand, ThumbMcp);
  const auto* thumb_ip = landmark(hand, ThumbIp);
  const auto* thumb_tip = landmark(hand, ThumbTip);
  const auto* index_mcp = landmark(hand, IndexMcp);
  const auto* middle_mcp = landmark(hand, MiddleMcp);
  if (!thumb_mcp || !thumb_ip || !thumb_tip || !middle_mcp) return false;
  if (!(dist2(*thumb_tip, *wrist) > 1.12 * dist2(*thumb_mcp, *wrist))) return false;
  if (!(dist2(*thumb_tip, *thumb_ip) > 0.18 * *s2)) return false;
  if (!(dist2(*thumb_tip, *index_mcp) > 0.5 * *s2)) return false;
  return thumb_tip->y < middle_mcp->y + 0.15 * *s2;
}

bool finger_extended(const TrackedHand& hand, std::size_t tip, std::size_t mcp, double palm_width) {
  const auto* t = landmark(hand, tip);
  const auto* m = landmark(hand, mcp);
  const auto* w = landmark(hand, Wrist);
  if (!t || !m || !w) return false;
  return dist2(*t, *m) > 0.55 * palm_width && dist2(*t, *w) > 1.12 * dist2(*m, *w);
}

bool is_victory(const TrackedHand& hand) {
  if (hand.landmarks.empty() || is_fist(hand) || is_pinch(hand) || is_three_finger_pinch(hand)) {
    return false;
  }
  const auto s2 = palm_width(hand, dist2);
  if (!s2) return false;
  if (!folded(hand, RingTip, RingMcp, *s2) || !folded(hand, PinkyTip, PinkyMcp, *s2)) {
    return false;
  }
  if (!finger_extended(hand, IndexTip, IndexMcp, *s2) ||
      !finger_extended(hand, MiddleTip, MiddleMcp, *s2)) {
    return false;
  }
  return landmark(hand, IndexTip)->y < landmark(hand, IndexMcp)->y &&
         landmark(hand, MiddleTip)->y < landmark(hand, MiddleMcp)->y;
}

std::optional<glm::vec2> pinch_point(const TrackedHand& hand) {
  if (!is_pinch(hand)) return std::nullopt;
  const auto* thumb = landmark(hand, ThumbTip);
  const auto* index = landmark(hand, IndexTip);
  if (!thumb || !index) return std::nullopt;
  return glm::vec2{static_cast<float>((thumb->x + index->x) / 2.0),
                   static_cast<float>((thumb->y + index->y) / 2.0)};
}

std::optional<glm::vec2> index_tip_position(const TrackedHand& hand) {
  const auto* tip = landmark(hand, IndexTip);
  if (!tip) return std::nullopt;
  return glm::vec2{static_cast<float>(tip->x), static_cast<float>(tip->y)};
}

}  // namespace xr_stage::stage_plugins::hand_gesture
