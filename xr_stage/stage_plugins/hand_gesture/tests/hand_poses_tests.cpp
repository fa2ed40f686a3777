#include "xr_stage/stage_plugins/hand_gesture/hand_poses.h"

#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xr_stage/testing/posed_hands.h"

namespace xr_stage::stage_plugins::hand_gesture {
namespace {

using xr_stage::testing::Placement;
using xr_stage::testing::posed_hand;

struct Expected {
  bool fist = false;
  bool three_finger_pinch = false;
  bool pinch = false;
  bool thumbs_up = false;
  bool victory = false;
  bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Expected& e) {
  return os << "{fist " << e.fist << ", three " << e.three_finger_pinch << ", pinch " << e.pinch
            << ", thumbs up " << e.thumbs_up << ", victory " << e.victory << "}";
}

Expected classify(const TrackedHand& h) {
  return {is_fist(h), is_three_finger_pinch(h), is_pinch(h), is_thumbs_up(h), is_victory(h)};
}

struct PoseCase {
  std::string pose;
  Expected expected;
};

class PoseTests : public ::testing::TestWithParam<PoseCase> {};

// The same answers near and far from the camera, and with the hand tilted either way.
TEST_P(PoseTests, answer_the_same_at_every_scale_and_tilt) {
  const std::vector<Placement> placements{
      {{200.0, 600.0}, 40.0, -0.3}, {{640.0, 500.0}, 80.0, 0.0}, {{900.0, 700.0}, 200.0, 0.3}};
  for (const auto& at : placements) {
    EXPECT_EQ(classify(posed_hand(GetParam().pose, at)), GetParam().expected)
        << "palm " << at.palm << ", angle " << at.angle;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Poses, PoseTests,
    ::testing::Values(PoseCase{"open", {}}, PoseCase{"point", {}}, PoseCase{"fist", {.fist = true}},
                      PoseCase{"thumbs_up", {.thumbs_up = true}},
                      PoseCase{"victory", {.victory = true}}, PoseCase{"pinch", {.pinch = true}},
                      PoseCase{"three_finger_pinch", {.three_finger_pinch = true}},
                      // Index and middle tips closer than 0.22 palm widths: an ordinary pinch.
                      PoseCase{"two_tips_together", {.pinch = true}}),
    [](const auto& info) { return info.param.pose; });

TEST(PoseTests, a_palm_of_no_width_fails_every_test_but_the_fingertip_still_answers) {
  for (const char* pose : {"fist", "thumbs_up", "victory", "pinch", "three_finger_pinch"}) {
    auto hand = posed_hand(pose);
    hand.landmarks[17] = hand.landmarks[5];
    hand.landmarks[17].index = 17;
    EXPECT_EQ(classify(hand), Expected{}) << pose;
    EXPECT_FALSE(pinch_point(hand).has_value()) << pose;
    EXPECT_TRUE(index_tip_position(hand).has_value()) << pose;
  }
}

TEST(PoseTests, the_pinch_bound_is_inclusive) {
  // Palm width 50 across x alone, so 0.38 palm widths is exactly 19 pixels.
  auto hand = posed_hand("pinch", {{640.0, 500.0}, 50.0, 0.0});
  auto& thumb = hand.landmarks[4];
  const auto& index = hand.landmarks[8];
  thumb.y = index.y;
  thumb.z = index.z;
  thumb.x = index.x + 19.0;
  EXPECT_TRUE(is_pinch(hand));
  thumb.x = index.x + 19.001;
  EXPECT_FALSE(is_pinch(hand));
}

TEST(PoseTests, victory_upside_down_or_without_its_ring_finger_is_not_victory) {
  EXPECT_FALSE(is_victory(posed_hand("victory", {{640.0, 300.0}, 80.0, std::numbers::pi})));
  EXPECT_FALSE(is_victory(posed_hand("victory", {}, 16)));
  EXPECT_TRUE(is_victory(posed_hand("victory", {}, 3)));  // the thumb is not looked at
}

TEST(PoseTests, points_of_the_gestures) {
  const auto pinch = posed_hand("pinch");
  const auto p = pinch_point(pinch);
  ASSERT_TRUE(p.has_value());
  EXPECT_FLOAT_EQ(p->x, static_cast<float>((pinch.landmarks[4].x + pinch.landmarks[8].x) / 2));
  EXPECT_FLOAT_EQ(p->y, static_cast<float>((pinch.landmarks[4].y + pinch.landmarks[8].y) / 2));
  EXPECT_FALSE(pinch_point(posed_hand("open")).has_value());
  const auto tip = index_tip_position(posed_hand("fist"));
  ASSERT_TRUE(tip.has_value());  // any pose
  EXPECT_FALSE(index_tip_position(posed_hand("open", {}, 8)).has_value());
  EXPECT_FALSE(index_tip_position(TrackedHand{}).has_value());
  EXPECT_EQ(classify(TrackedHand{}), Expected{});
}

}  // namespace
}  // namespace xr_stage::stage_plugins::hand_gesture
