#include "xr_stage/stage_plugins/passthrough/hand_tracking_stabilizer.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xr_stage/testing/posed_hands.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using hd::Handedness;
using hd::HandLandmark;
using hd::TrackedHand;

// A hand that is only a wrist (and whatever else a case adds).
TrackedHand wrist_at(double x, double y, std::optional<Handedness> side = Handedness::Right) {
  TrackedHand h;
  h.landmarks.push_back({0, x, y, 0.0, 0.9});
  h.handedness = side;
  return h;
}

// Each call is a new result from the detection thread.
struct Results {
  HandDetections next(std::vector<TrackedHand> hands, std::uint32_t w = 1280,
                      std::uint32_t h = 720) {
    return {std::move(hands), w, h, ++sequence};
  }
  std::uint64_t sequence = 0;
};

double wrist_x(const TrackedHand& h) { return h.landmarks.front().x; }

TEST(HandTrackingStabilizer, first_result_becomes_new_tracks_unchanged) {
  HandTrackingStabilizer s;
  Results results;
  const auto a = wrist_at(100, 100);
  const auto b = wrist_at(600, 300, Handedness::Left);
  const auto out = s.stabilize(results.next({a, b}), 1.0f);
  EXPECT_EQ(out.hands, (std::vector<TrackedHand>{a, b}));
  EXPECT_EQ(out.frame_width, 1280u);
  EXPECT_EQ(out.frame_height, 720u);
  ASSERT_EQ(s.tracks.size(), 2u);
  EXPECT_EQ(s.tracks[0].last_seen, 1.0f);
}

TEST(HandTrackingStabilizer, blends_matched_landmarks_and_appends_new_ones) {
  HandTrackingStabilizer s;
  Results results;
  auto first = wrist_at(100, 100);
  first.landmarks.push_back({7, 10, 10, 0, 0.5});  // only the track has it
  first.center_x = 1.0;
  s.stabilize(results.next({first}), 0.0f);
  auto second = wrist_at(200, 100);
  second.landmarks.push_back({8, 50, 60, 1, 0.7});  // only the detection has it
  second.center_x = 9.0;
  second.score = 0.3;
  const auto out = s.stabilize(results.next({second}), 0.1f);
  ASSERT_EQ(out.hands.size(), 1u);
  const auto& h = out.hands[0];
  ASSERT_EQ(h.landmarks.size(), 3u);
  EXPECT_DOUBLE_EQ(h.landmarks[0].x, 145.0);
  EXPECT_EQ(h.landmarks[1], (HandLandmark{7, 10, 10, 0, 0.5}));
  EXPECT_EQ(h.landmarks[2], (HandLandmark{8, 50, 60, 1, 0.7}));
  EXPECT_EQ(h.center_x, 1.0);  // kept from the detection that made the track
  EXPECT_EQ(h.score, 0.3);
  EXPECT_EQ(s.tracks[0].last_seen, 0.1f);
}

struct MatchCase {
  std::string name;
  std::vector<TrackedHand> tracks;
  TrackedHand detected;
  std::optional<std::size_t> winner;  // none: a new track
};

class StabilizerMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(StabilizerMatching, picks_the_cheapest_candidate) {
  const auto& c = GetParam();
  HandTrackingStabilizer s;
  Results results;
  s.stabilize(results.next(c.tracks), 0.0f);
  const auto out = s.stabilize(results.next({c.detected}), 0.05f);
  if (c.winner) {
    ASSERT_EQ(out.hands.size(), c.tracks.size());
    EXPECT_EQ(s.tracks[*c.winner].last_seen, 0.05f);
    EXPECT_NE(wrist_x(out.hands[*c.winner]), wrist_x(c.tracks[*c.winner]));
  } else {
    ASSERT_EQ(out.hands.size(), c.tracks.size() + 1);
    for (std::size_t i = 0; i < c.tracks.size(); ++i) EXPECT_EQ(s.tracks[i].last_seen, 0.0f);
    EXPECT_EQ(s.tracks.back().last_seen, 0.05f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StabilizerMatching,
    ::testing::Values(
        // Other hand at 30 costs 70; same hand at 65 costs 65.
        MatchCase{"same_hand_beats_nearer_other_hand",
                  {wrist_at(130, 0, Handedness::Left), wrist_at(35, 0, Handedness::Right)},
                  wrist_at(100, 0, Handedness::Right),
                  1},
        MatchCase{"no_handedness_costs_the_same_for_every_track",
                  {wrist_at(130, 0, Handedness::Left), wrist_at(50, 0, Handedness::Right)},
                  wrist_at(100, 0, std::nullopt),
                  0},
        MatchCase{"equal_costs_keep_the_earlier_track",
                  {wrist_at(80, 0), wrist_at(120, 0)},
                  wrist_at(100, 0),
                  0},
        MatchCase{"distance_140_is_a_candidate", {wrist_at(0, 0)}, wrist_at(140, 0), 0},
        MatchCase{"distance_past_140_starts_a_track",
                  {wrist_at(0, 0)},
                  wrist_at(140.01, 0),
                  std::nullopt},
        MatchCase{"a_nan_wrist_is_never_matched",
                  {wrist_at(0, 0)},
                  wrist_at(std::nan(""), 0),
                  std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(HandTrackingStabilizer, matching_is_greedy_in_detection_order) {
  HandTrackingStabilizer s;
  Results results;
  s.stabilize(results.next({wrist_at(100, 0)}), 0.0f);
  const auto out = s.stabilize(results.next({wrist_at(50, 0), wrist_at(101, 0)}), 0.05f);
  ASSERT_EQ(out.hands.size(), 2u);
  EXPECT_DOUBLE_EQ(wrist_x(out.hands[0]), 0.55 * 100 + 0.45 * 50);
  EXPECT_DOUBLE_EQ(wrist_x(out.hands[1]), 101.0);  // no candidate left: a new track
}

TEST(HandTrackingStabilizer, a_seen_result_is_blended_once_and_expires_after_its_lifetime) {
  HandTrackingStabilizer s;
  Results results;
  s.stabilize(results.next({wrist_at(100, 0)}), 0.5f);
  const auto again = results.next({wrist_at(200, 0)});
  const auto blended = s.stabilize(again, 0.5f);
  EXPECT_EQ(s.stabilize(again, 0.6f).hands, blended.hands);
  EXPECT_EQ(s.stabilize(again, 0.7f).hands.size(), 1u);  // 0.2 s since the last match: kept
  EXPECT_TRUE(s.stabilize(again, 0.71f).hands.empty());
  EXPECT_TRUE(s.tracks.empty());
}

TEST(HandTrackingStabilizer, a_still_hand_in_new_results_stays_tracked) {
  HandTrackingStabilizer s;
  Results results;
  const auto still = wrist_at(320.5, 240.25);
  for (int frame = 0; frame < 30; ++frame) {
    const auto out = s.stabilize(results.next({still}), 0.1f * static_cast<float>(frame));
    ASSERT_EQ(out.hands.size(), 1u) << "frame " << frame;
  }
}

TEST(HandTrackingStabilizer, an_empty_new_result_only_ages_the_tracks) {
  HandTrackingStabilizer s;
  Results results;
  s.stabilize(results.next({wrist_at(100, 0)}), 0.0f);
  EXPECT_EQ(s.stabilize(results.next({}, 640, 480), 0.1f).hands.size(), 1u);
  const auto out = s.stabilize(results.next({}, 640, 480), 0.3f);
  EXPECT_TRUE(out.hands.empty());
  EXPECT_EQ(out.frame_width, 640u);
}

TEST(HandTrackingStabilizer, a_hand_without_wrist_is_never_matched) {
  HandTrackingStabilizer s;
  Results results;
  TrackedHand no_wrist;
  no_wrist.landmarks.push_back({8, 100, 100, 0, 0.9});
  s.stabilize(results.next({no_wrist}), 0.0f);
  EXPECT_EQ(s.stabilize(results.next({no_wrist}), 0.1f).hands.size(), 2u);
  EXPECT_EQ(s.stabilize(results.next({no_wrist}), 0.25f).hands.size(), 2u);
}

TEST(HandTrackingStabilizer, replayed_moving_hand_is_smoothed_and_a_jump_starts_a_second_track) {
  const auto frames =
      xr_stage::testing::load_sequence(HAND_FIXTURES "/hand_moving_then_jumping.json");
  ASSERT_EQ(frames.size(), 9u);
  HandTrackingStabilizer s;
  Results results;
  float now = 0.0f;
  std::vector<std::size_t> counts;
  double previous_x = 0.0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    now += frames[i].dt;
    const auto out = s.stabilize(results.next(frames[i].hands), now);
    counts.push_back(out.hands.size());
    const double seen = wrist_x(frames[i].hands[0]);
    const double smoothed = wrist_x(out.hands[0]);
    if (i >= 1 && i < 6) {
      // The track lags behind the hand but keeps moving with it.
      EXPECT_LT(smoothed, seen);
      EXPECT_GT(smoothed, previous_x);
    }
    previous_x = smoothed;
  }
  // The jump of 400 pixels leaves the old track for up to 0.2 s beside the new one.
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 1, 1, 1, 2, 2, 2}));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::passthrough
