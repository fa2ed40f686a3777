#include "hands/hand_detection/detector.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "hands/hand_detection/hand_landmark_model.h"
#include "hands/hand_detection/model/embedded_weights.h"
#include "hands/hand_detection/tests/scripted_network.h"
#include "platform/fake/fake_cameras.h"

namespace hand_detection {
namespace {

using testing::ScriptedNetwork;

CameraFrame grey(std::int32_t cols, std::int32_t rows, std::uint8_t value = 90) {
  return CameraFrame{std::vector<std::uint8_t>(std::size_t(cols) * rows * 3, value),
                     std::size_t(cols) * 3, rows, cols, 3};
}

struct LandmarkStage {
  HandLandmarkModel stage;
  ScriptedNetwork* network = nullptr;
  PreprocessScratch scratch;
  CameraFrame crop;

  explicit LandmarkStage(float x = 112, float y = 112, float presence = 1.0f,
                         float handedness = 0.9f) {
    stage.model = testing::scripted_landmark(network, x, y, presence, handedness);
  }
  std::optional<TrackedHand> run(const CameraFrame& frame, const HandRoi& roi,
                                 double min_score = 0.65) {
    return find_landmarks(stage, scratch, crop, frame, roi, min_score);
  }
};

TEST(Landmarks, the_network_centre_maps_to_the_region_centre_whatever_the_turn) {
  const auto frame = grey(640, 480);
  for (const double theta : {0.0, 0.7, -2.0, std::numbers::pi / 2}) {
    LandmarkStage stage;  // 224-pixel crop: no letterbox padding
    const HandRoi roi{224.0 / 640, theta, 0.5, 0.5, 0.9};
    const auto hand = stage.run(frame, roi);
    ASSERT_TRUE(hand);
    ASSERT_EQ(hand->landmarks.size(), 21u);
    EXPECT_NEAR(hand->landmarks[0].x, 320, 1e-9) << theta;
    EXPECT_NEAR(hand->landmarks[0].y, 240, 1e-9) << theta;
    EXPECT_EQ(hand->rotation, theta);
  }
}

TEST(Landmarks, a_quarter_turn_maps_the_crops_right_edge_below_the_centre) {
  const auto frame = grey(640, 480);
  LandmarkStage stage(224, 112);
  const HandRoi roi{224.0 / 640, std::numbers::pi / 2, 0.5, 0.5, 0.9};
  const auto hand = stage.run(frame, roi);
  ASSERT_TRUE(hand);
  EXPECT_NEAR(hand->landmarks[4].x, 320, 1e-9);
  EXPECT_NEAR(hand->landmarks[4].y, 240 + 112, 1e-9);
}

TEST(Landmarks, the_region_size_and_landmark_scale_follow_the_crop) {
  const auto frame = grey(640, 480);
  // size 0.4 of 640: a 256-pixel crop, scaled by 224 / 256 into the network.
  LandmarkStage stage(0, 0);
  const auto hand = stage.run(frame, {0.4, 0.0, 0.5, 0.5, 0.8});
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->size, 256.0);
  EXPECT_EQ(stage.crop.cols, 256);
  EXPECT_NEAR(hand->landmarks[0].x, 320 - 128, 1e-9);  // network (0, 0) is the crop's corner
  EXPECT_EQ(hand->score, 0.8);
  EXPECT_EQ(hand->image_width, 640);
  EXPECT_EQ(hand->image_height, 480);
  EXPECT_EQ(hand->bbox, (HandBox{192, 112, 448, 368}));

  // A 55-pixel crop letterboxes to 223 × 223 at (0, 0): scale 223 / 55.
  LandmarkStage small(223, 0);
  const auto tiny = small.run(frame, {55.0 / 640, 0.0, 0.5, 0.5, 0.8});
  ASSERT_TRUE(tiny);
  EXPECT_NEAR(tiny->landmarks[0].x, 320 - 27.5 + 55, 1e-9);
}

TEST(Landmarks, regions_past_the_edge_clamp_landmarks_and_box_but_not_the_centre) {
  const auto frame = grey(640, 480);
  LandmarkStage stage(0, 0);
  const auto hand = stage.run(frame, {0.4, 0.0, 0.0, 0.1, 0.8});
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->landmarks[0].x, 0.0);
  EXPECT_EQ(hand->landmarks[0].y, 0.0);
  EXPECT_EQ(hand->bbox.x_min, 0.0);
  EXPECT_EQ(hand->bbox.y_min, 0.0);
  EXPECT_EQ(*hand->center_x, 0.0);
  EXPECT_EQ(*hand->center_y, 48.0);
}

TEST(Landmarks, presence_and_handedness_decide_acceptance_and_side) {
  const auto frame = grey(320, 240);
  const HandRoi roi{0.5, 0.0, 0.5, 0.5, 0.9};
  struct Case {
    float presence;
    float handedness;
    double min_score;
    bool accepted;
    Handedness side;
  };
  const Case cases[] = {{0.0f, 0.9f, 0.65, false, Handedness::Right},
                        {0.0f, 0.9f, 0.5, true, Handedness::Right},
                        {1.0f, 0.5f, 0.65, true, Handedness::Left},
                        {1.0f, 0.51f, 0.65, true, Handedness::Right}};
  for (const auto& c : cases) {
    LandmarkStage stage(100, 100, c.presence, c.handedness);
    const auto hand = stage.run(frame, roi, c.min_score);
    ASSERT_EQ(hand.has_value(), c.accepted) << c.presence << " " << c.min_score;
    if (!hand) continue;
    EXPECT_EQ(hand->handedness, c.side);
    const double p = 1.0 / (1.0 + std::exp(-double(c.presence)));
    for (const auto& l : hand->landmarks) EXPECT_EQ(l.score, p);
    EXPECT_NEAR(hand->landmarks[20].z, 2.0, 1e-6);
    EXPECT_EQ(hand->landmark(20)->index, 20u);
  }
}

/// A detector on scripted networks; `palm` and `landmark` stay owned by it.
struct ScriptedDetector {
  std::unique_ptr<HandDetector> detector;
  ScriptedNetwork* palm = nullptr;
  ScriptedNetwork* landmark = nullptr;

  explicit ScriptedDetector(DetectorConfig config = {}) {
    auto made = HandDetector::create_with(config, testing::scripted_palm(palm),
                                          testing::scripted_landmark(landmark));
    EXPECT_TRUE(made);
    if (made) detector = std::move(*made);
  }
  /// A palm at anchor `j` (its centre), fingers up, of side `size` of the network input.
  void add_palm(std::size_t j, float logit, float size = 19.2f) {
    palm->outputs[1][j] = logit;
    float* r = palm->outputs[0].data() + j * 18;
    r[2] = size;
    r[3] = size;
    r[9] = -10.0f;
  }
};

TEST(Detector, finds_the_scripted_palms_best_first_up_to_max_detections) {
  ScriptedDetector scripted(DetectorConfig{0.65, 2, 0.65, 1.0f, 0.0f});
  // Three separate palms on the 24×24 level: anchors of cells (4, 4), (12, 12), (20, 20).
  scripted.add_palm((4 * 24 + 4) * 2, 2.0f);
  scripted.add_palm((12 * 24 + 12) * 2, 4.0f);
  scripted.add_palm((20 * 24 + 20) * 2, 3.0f);
  auto hands = scripted.detector->detect(grey(640, 480));
  ASSERT_TRUE(hands) << hands.error().display();
  ASSERT_EQ(hands->size(), 2u);
  EXPECT_GT((*hands)[0].score, (*hands)[1].score);
  EXPECT_EQ(scripted.landmark->inputs.size(), 2u);
  // The best palm is the centre one: 12.5 / 24 of the square, which is 320 of 640 across.
  EXPECT_NEAR(*(*hands)[0].center_x, 12.5 / 24 * 640, 1e-6);

  auto config = scripted.detector->config();
  config.max_detections = 0;
  scripted.detector->set_config(config);
  auto none = scripted.detector->detect(grey(640, 480));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(Detector, a_raised_threshold_applies_from_the_next_frame) {
  ScriptedDetector scripted;
  scripted.add_palm(300, 1.0f);  // score 0.731
  ASSERT_EQ(scripted.detector->detect(grey(192, 192))->size(), 1u);
  auto config = scripted.detector->config();
  config.detector_conf = 0.75;
  scripted.detector->set_config(config);
  EXPECT_TRUE(scripted.detector->detect(grey(192, 192))->empty());
}

TEST(Detector, a_failing_landmark_run_drops_only_that_hand) {
  ScriptedDetector scripted;
  scripted.add_palm((4 * 24 + 4) * 2, 4.0f);
  scripted.add_palm((20 * 24 + 20) * 2, 3.0f);
  scripted.landmark->failing_runs = {0};
  auto hands = scripted.detector->detect(grey(640, 480));
  ASSERT_TRUE(hands);
  ASSERT_EQ(hands->size(), 1u);
  EXPECT_NEAR((*hands)[0].score, 1.0 / (1.0 + std::exp(-3.0)), 1e-6);
}

TEST(Detector, an_empty_frame_fails_and_the_next_good_one_works) {
  ScriptedDetector scripted;
  scripted.add_palm(300, 4.0f);
  auto failed = scripted.detector->detect(CameraFrame{});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "resize: invalid dimensions");
  scripted.palm->failing_runs = {0};  // the empty frame never reached the network
  auto network_failed = scripted.detector->detect(grey(192, 192));
  ASSERT_FALSE(network_failed);
  EXPECT_EQ(network_failed.error().display(), "scripted failure");
  auto good = scripted.detector->detect(grey(192, 192));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->size(), 1u);
}

TEST(Detector, brightness_reaches_the_networks_only_when_it_is_not_the_identity) {
  ScriptedDetector plain;
  ASSERT_TRUE(plain.detector->detect(grey(192, 192, 100)));
  EXPECT_FLOAT_EQ(plain.palm->inputs[0][0], 100.0f / 255);
  ScriptedDetector brighter(DetectorConfig{0.65, 2, 0.65, 2.0f, 0.0f});
  const auto frame = grey(192, 192, 100);
  ASSERT_TRUE(brighter.detector->detect(frame));
  EXPECT_FLOAT_EQ(brighter.palm->inputs[0][0], 200.0f / 255);
  EXPECT_EQ(frame.data[0], 100);
}

TEST(Detector, the_built_in_networks_run_on_the_fake_cameras_picture) {
  auto cameras = platform::make_default_fake_cameras();
  auto device = cameras->open("/dev/video0");
  ASSERT_TRUE(device);
  platform::CameraPixels pixels;
  ASSERT_TRUE((*device)->read(pixels, std::chrono::seconds(1)));
  const CameraFrame frame{pixels.data, pixels.step, pixels.rows, pixels.cols, 3};
  // The picture holds no hand; with every threshold at 0 the best regions still go through the
  // landmark stage.
  struct Case {
    DetectorConfig config;
    std::size_t hands;
  };
  const Case cases[] = {{DetectorConfig{}, 0}, {DetectorConfig{0.0, 2, 0.0, 1.0f, 0.0f}, 2}};
  for (const auto& c : cases) {
    auto made = HandDetector::create(c.config, 2);
    ASSERT_TRUE(made) << made.error().display();
    for (int i = 0; i < 2; ++i) {
      auto hands = (*made)->detect(frame);
      ASSERT_TRUE(hands) << hands.error().display();
      if (model::placeholder_weights() && c.hands == 0) continue;
      ASSERT_EQ(hands->size(), c.hands);
      for (const auto& hand : *hands) {
        EXPECT_EQ(hand.landmarks.size(), 21u);
        EXPECT_EQ(hand.image_width, 1280);
        EXPECT_EQ(hand.image_height, 720);
        EXPECT_TRUE(hand.handedness.has_value());
      }
    }
  }
}

}  // namespace
}  // namespace hand_detection
