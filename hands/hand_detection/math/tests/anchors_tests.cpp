#include "hands/hand_detection/math/anchors.h"

#include <cmath>

#include <gtest/gtest.h>

#include "hands/hand_detection/palm_detector.h"

namespace hand_detection::math {
namespace {

TEST(Anchors, the_palm_grid_has_2016_anchors_in_two_levels) {
  const auto anchors = generate_anchors(palm_anchor_options(192, 192));
  ASSERT_EQ(anchors.size(), 2016u);
  EXPECT_EQ(anchors[0], (Anchor{1.0 / 48, 1.0 / 48, 1.0, 1.0}));
  EXPECT_EQ(anchors[1], anchors[0]);
  EXPECT_EQ(anchors[2], (Anchor{3.0 / 48, 1.0 / 48, 1.0, 1.0}));
  EXPECT_EQ(anchors[1151], (Anchor{47.0 / 48, 47.0 / 48, 1.0, 1.0}));
  EXPECT_EQ(anchors[1152], (Anchor{1.0 / 24, 1.0 / 24, 1.0, 1.0}));
  EXPECT_EQ(anchors[1157], anchors[1152]);  // six anchors per 12×12 cell
  EXPECT_EQ(anchors[1158].x_center, 3.0 / 24);
  for (const auto& a : anchors) {
    EXPECT_EQ(a.width, 1.0);
    EXPECT_EQ(a.height, 1.0);
  }
}

TEST(Anchors, scales_ratios_and_cell_counts_follow_the_layers) {
  SsdAnchorOptions single;
  single.strides = {8};
  single.aspect_ratios = {1.0, 4.0};
  single.min_scale = 0.2;
  single.max_scale = 0.6;
  single.interpolated_scale_aspect_ratio = 1.0;
  single.input_size_height = 193;  // not a multiple of the stride: the cells round up
  single.input_size_width = 16;
  const auto one = generate_anchors(single);
  ASSERT_EQ(one.size(), 25u * 2 * 3);
  EXPECT_DOUBLE_EQ(one[0].width, 0.4);             // (0.2 + 0.6) / 2, ratio 1
  EXPECT_DOUBLE_EQ(one[1].width, 0.8);             // ratio 4: scale × 2
  EXPECT_DOUBLE_EQ(one[1].height, 0.2);            // and scale / 2
  EXPECT_DOUBLE_EQ(one[2].width, std::sqrt(0.4));  // interpolated with 1.0 past the last
  EXPECT_DOUBLE_EQ(one[3].y_center, 0.5 / 25);

  SsdAnchorOptions reduced = single;
  reduced.strides = {8, 16};
  reduced.aspect_ratios = {1.0};
  reduced.input_size_height = 16;
  reduced.reduce_boxes_in_lowest_layer = true;
  const auto two = generate_anchors(reduced);
  // Layer 0: 2×2 cells of three fixed anchors; layer 1: 1 cell of ratio 1 plus interpolated.
  ASSERT_EQ(two.size(), 4u * 3 + 2);
  EXPECT_DOUBLE_EQ(two[0].width, 0.1);
  EXPECT_DOUBLE_EQ(two[1].width, 0.2 * std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(two[2].height, 0.2 / std::sqrt(0.5));
  EXPECT_DOUBLE_EQ(two[12].width, 0.6);
  EXPECT_DOUBLE_EQ(two[13].width, std::sqrt(0.6 * 1.0));
}

}  // namespace
}  // namespace hand_detection::math
