#pragma once
// Which static pose a tracked hand shows: closed fist, three-finger pinch, pinch, thumbs up and
// victory, and the points a gesture acts at. Every distance is compared with a multiple of the
// palm width, so the tests hold at any distance from the camera. They exclude one another in a
// fixed order: fist, three-finger pinch, pinch, victory; thumbs up stands apart.

#include <cstddef>
#include <optional>

#include <glm/vec2.hpp>

#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"

namespace xr_stage::stage_plugins::hand_gesture {

using passthrough::hd::HandLandmark;
using passthrough::hd::TrackedHand;

/// The first landmark with this number, or null.
const HandLandmark* landmark(const TrackedHand& hand, std::size_t index);

bool is_fist(const TrackedHand& hand);
bool is_three_finger_pinch(const TrackedHand& hand);
bool is_pinch(const TrackedHand& hand);
bool is_thumbs_up(const TrackedHand& hand);
bool is_victory(const TrackedHand& hand);
/// The finger from `mcp` to `tip` is stretched out, measured in the image plane.
bool finger_extended(const TrackedHand& hand, std::size_t tip, std::size_t mcp, double palm_width);

/// Between the thumb tip and the index tip of a pinching hand, frame pixels.
std::optional<glm::vec2> pinch_point(const TrackedHand& hand);
/// The index fingertip, whatever the pose.
std::optional<glm::vec2> index_tip_position(const TrackedHand& hand);

}  // namespace xr_stage::stage_plugins::hand_gesture
