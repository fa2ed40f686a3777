#pragma once
// The hand-tracking switches and tuning values, kept in "hand_tracking_settings". Every field may
// be missing from the file and then takes its default, so {} reads as the default record. Also
// the choice of the tracked hand that drives the hover pointer, which two of the switches steer.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "shared/common_kox/json/schema.h"
#include "shared/persistent_store/persistent.h"

namespace xr_stage::data {

/// Resource name of the settings; the file is this name followed by ".json".
inline constexpr std::string_view kHandTrackingSettingsResourceName = "hand_tracking_settings";

/// The hand-tracking settings. A default-made record is the default.
struct HandTrackingSettings {
  bool enabled = true;
  double detector_conf = 0.65;  // score threshold of the palm detector
  double min_landmark_score = 0.65;
  float brightness_scale = 1.0f;     // factor on the camera image given to the detector
  float brightness_bias = 0.0f;      // offset on the same image
  std::uint64_t max_detections = 2;  // the detector takes 0 as 1; the stored value stays
  bool thumbs_up_recenter_enabled = true;
  bool pinch_click_enabled = true;
  bool victory_scroll_enabled = true;
  float victory_scroll_sensitivity = 1.0f;
  bool pointer_hover_enabled = true;

  static auto json_schema() {
    using S = HandTrackingSettings;
    namespace json = common_kox::json;
    const S d;
    return json::record(
        "HandTrackingSettings", json::field("enabled", &S::enabled, d.enabled),
        json::field("detector_conf", &S::detector_conf, d.detector_conf),
        json::field("min_landmark_score", &S::min_landmark_score, d.min_landmark_score),
        json::field("brightness_scale", &S::brightness_scale, d.brightness_scale),
        json::field("brightness_bias", &S::brightness_bias, d.brightness_bias),
        json::field("max_detections", &S::max_detections, d.max_detections),
        json::field("thumbs_up_recenter_enabled", &S::thumbs_up_recenter_enabled,
                    d.thumbs_up_recenter_enabled),
        json::field("pinch_click_enabled", &S::pinch_click_enabled, d.pinch_click_enabled),
        json::field("victory_scroll_enabled", &S::victory_scroll_enabled, d.victory_scroll_enabled),
        json::field("victory_scroll_sensitivity", &S::victory_scroll_sensitivity,
                    d.victory_scroll_sensitivity),
        json::field("pointer_hover_enabled", &S::pointer_hover_enabled, d.pointer_hover_enabled));
  }
  bool operator==(const HandTrackingSettings&) const = default;
};

/// What `next_pointer_hand` asks of a tracked hand; the hand-tracking module answers with its
/// landmarks and pose tests (which have no effect, so only their outcome counts).
template <class P, class Hand>
concept HandPoses = requires(const P& poses, const Hand& hand) {
  { poses.has_landmarks(hand) } -> std::convertible_to<bool>;
  { poses.has_index_fingertip(hand) } -> std::convertible_to<bool>;
  { poses.closed_fist(hand) } -> std::convertible_to<bool>;
  { poses.pinch(hand) } -> std::convertible_to<bool>;
  { poses.three_tips(hand) } -> std::convertible_to<bool>;
  { poses.victory(hand) } -> std::convertible_to<bool>;
};

/// The next hand from `position` that may drive the hover pointer, or null. `position` moves
/// past every hand looked at, the returned one included. A closed fist, a hand without landmarks
/// or without its index fingertip never points; with `pinch_click_enabled` a pinching hand (or
/// one touching two fingertips) is passed over, and with `victory_scroll_enabled` one showing the
/// victory sign, so a clicking or scrolling hand does not also move the pointer.
template <class It, class Poses>
requires HandPoses<Poses, std::remove_cvref_t<decltype(*std::declval<It>())>>
auto next_pointer_hand(It& position, It end,
                       const persistent_store::Persistent<HandTrackingSettings>& settings,
                       const Poses& poses) -> decltype(&*position) {
  while (position != end) {
    const auto& hand = *position;
    auto* found = &*position;
    ++position;
    if (poses.closed_fist(hand) || !poses.has_landmarks(hand) || !poses.has_index_fingertip(hand)) {
      continue;
    }
    const auto& s = settings.get();
    if (s.pinch_click_enabled && (poses.pinch(hand) || poses.three_tips(hand))) continue;
    if (s.victory_scroll_enabled && poses.victory(hand)) continue;
    return found;
  }
  return nullptr;
}

}  // namespace xr_stage::data
