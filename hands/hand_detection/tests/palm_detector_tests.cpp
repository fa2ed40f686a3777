#include "hands/hand_detection/palm_detector.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "hands/hand_detection/tests/scripted_network.h"

namespace hand_detection {
namespace {

const auto& anchors() {
  static const auto grid = math::generate_anchors(palm_anchor_options(192, 192));
  return grid;
}

TEST(PalmDecoding, scores_pass_only_strictly_above_the_threshold) {
  std::vector<float> boxes(2016 * 18, 0.0f);
  std::vector<float> scores(2016, -100.0f);
  scores[5] = 100.0f;  // score 1.0
  // The logit whose logistic is the threshold itself, computed the same way.
  const double threshold = 1.0 / (1.0 + std::exp(-0.5));
  scores[7] = 0.5f;
  const auto palms = decode_palms(boxes, scores, 18, anchors(), threshold);
  ASSERT_EQ(palms.size(), 1u);
  EXPECT_EQ(palms[0].score, 1.0);

  const auto all = decode_palms(boxes, scores, 18, anchors(), 0.0);
  ASSERT_EQ(all.size(), 2016u);
  EXPECT_EQ(all[0].score, 1.8048513878454153e-35);
}

TEST(PalmDecoding, box_values_are_pixels_of_the_192_input_around_the_anchor) {
  std::vector<float> boxes(2016 * 18, 0.0f);
  std::vector<float> scores(2016, -100.0f);
  const std::size_t j = 1152;  // first anchor of the 12×12 level, centre (1/24, 1/24)
  scores[j] = 10.0f;
  float* r = boxes.data() + j * 18;
  r[0] = 19.2f;  // +0.1
  r[1] = -9.6f;  // -0.05
  r[2] = 38.4f;
  r[3] = 57.6f;  // the larger side: 0.3
  r[4] = 0.0f;
  r[5] = 0.0f;
  r[8] = 96.0f;
  r[9] = -96.0f;
  const auto palms = decode_palms(boxes, scores, 18, anchors(), 0.5);
  ASSERT_EQ(palms.size(), 1u);
  EXPECT_NEAR(palms[0].x_center, 1.0 / 24 + 0.1, 1e-7);
  EXPECT_NEAR(palms[0].y_center, 1.0 / 24 - 0.05, 1e-7);
  EXPECT_NEAR(palms[0].size, 0.3, 1e-7);
  EXPECT_NEAR(palms[0].keypoint2_x, 1.0 / 24 + 0.5, 1e-7);
  EXPECT_NEAR(palms[0].keypoint2_y, 1.0 / 24 - 0.5, 1e-7);
}

TEST(PalmDecoding, stops_at_short_boxes_and_at_the_last_anchor) {
  std::vector<float> scores(3000, 10.0f);
  std::vector<float> boxes(18 * 3, 0.0f);  // rows for three anchors only
  EXPECT_EQ(decode_palms(boxes, scores, 18, anchors(), 0.5).size(), 3u);
  std::vector<float> all_boxes(3000 * 18, 0.0f);
  // More scores than anchors: decoding ends with the anchors.
  EXPECT_EQ(decode_palms(all_boxes, scores, 18, anchors(), 0.5).size(), 2016u);
  EXPECT_TRUE(decode_palms(all_boxes, scores, 9, anchors(), 0.5).empty());
}

TEST(PalmRegion, rotation_follows_the_keypoints) {
  struct Case {
    double dx, dy, theta;
  };
  const Case cases[] = {{0, -0.1, 0.0},
                        {0.1, 0, std::numbers::pi / 2},
                        {-0.1, 0, -std::numbers::pi / 2},
                        {0, 0.1, -std::numbers::pi}};
  for (const auto& c : cases) {
    PalmDetection palm{0.9, 0.5, 0.5, 0.2, 0.5, 0.5, 0.5 + c.dx, 0.5 + c.dy};
    const auto roi = roi_from_palm(palm, 192, 192);
    EXPECT_NEAR(roi.rotation, c.theta, 1e-12) << c.dx << "," << c.dy;
    EXPECT_GE(roi.rotation, -std::numbers::pi);
    EXPECT_LT(roi.rotation, std::numbers::pi);
    EXPECT_DOUBLE_EQ(roi.size, 0.2 * 2.9);
    // The centre moves half a palm towards the fingers.
    EXPECT_NEAR(roi.x_center, 0.5 + std::sin(c.theta) * 0.1, 1e-12);
    EXPECT_NEAR(roi.y_center, 0.5 - std::cos(c.theta) * 0.1, 1e-12);
  }
}

TEST(PalmRegion, the_letterbox_is_undone_on_the_padded_axis) {
  // Fingers to the right (θ = π/2) keep y; a palm of size 0 keeps the centre itself.
  const PalmDetection palm{0.9, 0.5, 0.5, 0.0, 0.5, 0.5, 0.6, 0.5};
  const auto landscape = roi_from_palm(palm, 640, 480);
  EXPECT_DOUBLE_EQ(landscape.y_center, (0.5 * 640 - 80) / 480);
  EXPECT_DOUBLE_EQ(landscape.x_center, 0.5);
  const PalmDetection high{0.9, 0.5, 0.25, 0.0, 0.5, 0.5, 0.6, 0.5};
  EXPECT_DOUBLE_EQ(roi_from_palm(high, 640, 480).y_center, (0.25 * 640 - 80) / 480);
  const PalmDetection left{0.9, 0.25, 0.5, 0.0, 0.5, 0.5, 0.6, 0.5};
  const auto portrait = roi_from_palm(left, 480, 640);
  EXPECT_DOUBLE_EQ(portrait.x_center, (0.25 * 640 - 80) / 480);
  EXPECT_DOUBLE_EQ(portrait.y_center, 0.5);
}

TEST(PalmRegion, regions_merge_overlaps_and_keep_the_best_max_detections) {
  const auto palm = [](double score, double x, double y, double size) {
    return PalmDetection{score, x, y, size, x, y, x, y - 0.1};
  };
  // Fingers up: the region centre sits half a palm above the palm centre.
  const std::vector<PalmDetection> three{palm(0.7, 0.2, 0.6, 0.1), palm(0.9, 0.5, 0.6, 0.1),
                                         palm(0.8, 0.8, 0.6, 0.1)};
  const auto two = palm_regions(three, 192, 192, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].score, 0.9);
  EXPECT_EQ(two[1].score, 0.8);
  EXPECT_TRUE(palm_regions(three, 192, 192, 0).empty());

  const std::vector<PalmDetection> overlapping{palm(0.6, 0.50, 0.6, 0.1),
                                               palm(0.9, 0.52, 0.6, 0.1)};
  const auto merged = palm_regions(overlapping, 192, 192, 2);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_NEAR(merged[0].x_center, (0.6 * 0.50 + 0.9 * 0.52) / 1.5, 1e-12);
  EXPECT_NEAR(merged[0].size, 0.29, 1e-12);
  EXPECT_EQ(merged[0].score, 0.9);
  EXPECT_DOUBLE_EQ(merged[0].rotation, 0.0);

  const std::vector<PalmDetection> empty_ones{palm(0.9, 0.5, 0.5, 0.0),
                                              palm(0.9, 0.5, 0.5, std::nan(""))};
  EXPECT_TRUE(palm_regions(empty_ones, 192, 192, 2).empty());
}

TEST(PalmStage, construction_reads_the_shapes_from_the_network) {
  testing::ScriptedNetwork* network = nullptr;
  auto good = PalmDetector::create(testing::scripted_palm(network), 0.65);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->anchors.size(), 2016u);
  EXPECT_EQ(good->values_per_anchor, 18u);
  EXPECT_EQ(good->input.size(), 110592u);
  EXPECT_EQ(good->boxes.size(), 36288u);
  EXPECT_EQ(good->scores.size(), 2016u);

  struct Case {
    std::vector<std::size_t> input_shape;
    std::vector<std::vector<std::size_t>> output_shapes;
    std::string error;
  };
  const Case cases[] = {{{1, 192}, {{1, 2016, 18}}, "bad input shape"},
                        {{1, 192, 192, 3}, {}, "model has no output with index 0"},
                        {{1, 192, 192, 3}, {{}}, "bad boxes shape"},
                        {{1, 192, 192, 3}, {{1, 2016, 9}}, "bad boxes shape"}};
  for (const auto& c : cases) {
    auto model = testing::scripted_palm(network);
    model.input_shape = c.input_shape;
    model.output_shapes = c.output_shapes;
    auto palm = PalmDetector::create(std::move(model), 0.65);
    ASSERT_FALSE(palm) << c.error;
    EXPECT_EQ(palm.error().display(), c.error);
  }
}

}  // namespace
}  // namespace hand_detection
