// The stabiliser's matching, blending and expiry.

#include "xr_stage/stage_plugins/passthrough/hand_tracking_stabilizer.h"

#include <cmath>
#include <optional>

#include <glm/vec2.hpp>

namespace xr_stage::stage_plugins::passthrough {
namespace {

std::optional<glm::vec2> wrist(const hd::TrackedHand& hand) {
  const auto* w = find_landmark(hand, 0);
  if (!w) return std::nullopt;
  return glm::vec2{static_cast<float>(w->x), static_cast<float>(w->y)};
}

float handedness_penalty(const hd::TrackedHand& detected, const hd::TrackedHand& track) {
  if (!detected.handedness || !track.handedness) {
    return HandTrackingStabilizer::missing_handedness_penalty;
  }
  return *detected.handedness == *track.handedness
             ? 0.0f
             : HandTrackingStabilizer::wrong_handedness_penalty;
}

double blend(double track, double detected) {
  return HandTrackingStabilizer::track_weight * track +
         HandTrackingStabilizer::detection_weight * detected;
}

void update_track(StabilizedHand& track, const hd::TrackedHand& detected, float now) {
  auto& hand = track.hand;
  if (hand.landmarks.empty()) {
    hand.landmarks = detected.landmarks;
  } else {
    for (auto& l : hand.landmarks) {
      if (const auto* d = find_landmark(detected, l.index)) {
        l.x = blend(l.x, d->x);
        l.y = blend(l.y, d->y);
        l.z = blend(l.z, d->z);
        l.score = blend(l.score, d->score);
      }
    }
    for (const auto& d : detected.landmarks) {
      if (!find_landmark(hand, d.index)) hand.landmarks.push_back(d);
    }
  }
  // The centre and size stay those of the detection that created the track.
  hand.rotation = detected.rotation;
  hand.bbox = detected.bbox;
  hand.score = detected.score;
  hand.image_width = detected.image_width;
  hand.image_height = detected.image_height;
  hand.handedness = detected.handedness;
  track.last_seen = now;
}

// The earliest unmatched track of lowest cost within the match radius.
std::optional<std::size_t> best_candidate(const std::vector<StabilizedHand>& tracks,
                                          const std::vector<bool>& matched,
                                          const hd::TrackedHand& detected, glm::vec2 d) {
  std::optional<std::size_t> best;
  float best_cost = 0.0f;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (matched[i]) continue;
    const auto t = wrist(tracks[i].hand);
    if (!t) continue;
    const float r = std::sqrt((d.x - t->x) * (d.x - t->x) + (d.y - t->y) * (d.y - t->y));
    // A NaN distance fails this test and is never a candidate.
    if (!(r <= HandTrackingStabilizer::match_radius)) continue;
    const float cost = r + handedness_penalty(detected, tracks[i].hand);
    if (!best || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  return best;
}

}  // namespace

PassthroughHandTrackingResource HandTrackingStabilizer::stabilize(const HandDetections& detections,
                                                                  float now) {
  const bool fresh = detections.sequence != last_sequence;
  last_sequence = detections.sequence;

  std::vector<bool> matched(tracks.size(), false);
  std::vector<bool> assigned(detections.hands.size(), false);
  if (fresh) {
    for (std::size_t j = 0; j < detections.hands.size(); ++j) {
      const auto& detected = detections.hands[j];
      const auto d = wrist(detected);
      if (!d) continue;
      const auto best = best_candidate(tracks, matched, detected, *d);
      if (!best) continue;
      matched[*best] = true;
      assigned[j] = true;
      update_track(tracks[*best], detected, now);
    }
  }

  PassthroughHandTrackingResource result;
  result.frame_width = detections.frame_width;
  result.frame_height = detections.frame_height;
  std::vector<StabilizedHand> kept;
  kept.reserve(tracks.size() + detections.hands.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (!matched[i] && now - tracks[i].last_seen > track_lifetime) continue;
    result.hands.push_back(tracks[i].hand);
    kept.push_back(std::move(tracks[i]));
  }
  if (fresh) {
    for (std::size_t j = 0; j < detections.hands.size(); ++j) {
      if (assigned[j]) continue;
      kept.push_back({detections.hands[j], now});
      result.hands.push_back(detections.hands[j]);
    }
  }
  tracks = std::move(kept);
  return result;
}

}  // namespace xr_stage::stage_plugins::passthrough
