#include "hands/hand_detection/math/nms.h"

#include <gtest/gtest.h>

namespace hand_detection::math {
namespace {

TEST(WeightedNms, one_box_comes_back_unchanged) {
  const auto kept = weighted_nms({{1, 2, 3, 4}}, {0.7}, 0.45, 100);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_DOUBLE_EQ(kept[0].x_min, 1);
  EXPECT_DOUBLE_EQ(kept[0].y_max, 4);
  EXPECT_EQ(kept[0].index, 0u);
  EXPECT_EQ(kept[0].score, 0.7);
  EXPECT_TRUE(weighted_nms({}, {}, 0.45, 100).empty());
}

TEST(WeightedNms, a_cluster_merges_to_its_weighted_mean_with_the_best_index_and_score) {
  // IoU of these two: 80 / 120 ≈ 0.67.
  const auto kept = weighted_nms({{0, 0, 10, 10}, {2, 0, 12, 10}}, {0.25, 0.75}, 0.45, 100);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_DOUBLE_EQ(kept[0].x_min, 1.5);
  EXPECT_DOUBLE_EQ(kept[0].x_max, 11.5);
  EXPECT_EQ(kept[0].index, 1u);
  EXPECT_EQ(kept[0].score, 0.75);
}

TEST(WeightedNms, overlap_exactly_at_the_threshold_keeps_both) {
  // Boxes of area 100 sharing 50: IoU 50 / (150 + 1e-7), taken as the threshold itself.
  const double iou = 50.0 / (150.0 + 1e-7);
  const auto kept = weighted_nms({{0, 0, 10, 10}, {5, 0, 15, 10}}, {0.9, 0.8}, iou, 100);
  EXPECT_EQ(kept.size(), 2u);
}

TEST(WeightedNms, overlap_is_measured_against_the_best_box_only) {
  // A > B > C; B overlaps A and C, C does not overlap A.
  const auto kept =
      weighted_nms({{0, 0, 10, 10}, {3, 0, 13, 10}, {8, 0, 18, 10}}, {0.9, 0.8, 0.7}, 0.3, 100);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].index, 0u);
  EXPECT_EQ(kept[1].index, 2u);
  EXPECT_EQ(kept[1], (MergedBox{8, 0, 18, 10, 2, 0.7}));
}

TEST(WeightedNms, keeps_at_most_max_kept_best_first_and_ties_in_index_order) {
  std::vector<std::array<double, 4>> boxes;
  std::vector<double> scores;
  for (int i = 0; i < 150; ++i) {
    boxes.push_back({i * 20.0, 0, i * 20.0 + 10, 10});
    scores.push_back(i % 2 == 0 ? 0.5 : double(i) / 1000);
  }
  const auto kept = weighted_nms(boxes, scores, 0.45, 100);
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept[0].index, 0u);  // the 75 equal scores of 0.5 first, in index order
  EXPECT_EQ(kept[1].index, 2u);
  EXPECT_EQ(kept[75].index, 149u);
  EXPECT_EQ(weighted_nms(boxes, scores, 0.45, 0).size(), 1u);  // the first is always kept
}

}  // namespace
}  // namespace hand_detection::math
