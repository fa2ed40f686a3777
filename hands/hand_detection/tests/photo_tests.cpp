// The built-in networks on real photographs: a right hand held open, palm to the camera, on a white
// background (its outline is every pixel that is not white), and a kitten with no hand in sight.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "hands/hand_detection/detector.h"
#include "hands/hand_detection/model/embedded_weights.h"

namespace hand_detection {
namespace {

/// A binary PPM (P6, maxval 255) as a blue-green-red frame; an empty frame when unreadable.
CameraFrame read_ppm(const std::string& name) {
  std::ifstream in(std::string(HAND_TEST_PICTURES) + "/" + name, std::ios::binary);
  std::string magic;
  int cols = 0;
  int rows = 0;
  int maxval = 0;
  in >> magic >> cols >> rows >> maxval;
  in.get();  // the single whitespace before the pixels
  if (!in || magic != "P6" || maxval != 255 || cols < 1 || rows < 1) return {};
  std::vector<std::uint8_t> rgb(std::size_t(cols) * rows * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  if (!in) return {};
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  return CameraFrame{std::move(rgb), std::size_t(cols) * 3, rows, cols, 3};
}

/// Whether a pixel within `radius` of (x, y) is darker than the white background.
bool near_the_hand(const CameraFrame& frame, double x, double y, int radius) {
  const int cx = int(std::lround(x));
  const int cy = int(std::lround(y));
  for (int r = cy - radius; r <= cy + radius; ++r) {
    for (int c = cx - radius; c <= cx + radius; ++c) {
      if (r < 0 || c < 0 || r >= frame.rows || c >= frame.cols) continue;
      const auto* p = frame.data.data() + std::size_t(r) * frame.step + std::size_t(c) * 3;
      if (p[0] + p[1] + p[2] < 3 * 235) return true;
    }
  }
  return false;
}

class Photos : public ::testing::Test {
 protected:
  void SetUp() override {
    if (model::placeholder_weights()) GTEST_SKIP() << "built with placeholder weights";
    auto made = HandDetector::create(DetectorConfig{}, 2);
    ASSERT_TRUE(made) << made.error().display();
    detector = std::move(*made);
  }
  std::unique_ptr<HandDetector> detector;
};

/// `frame` turned left for right, as a selfie camera shows it.
CameraFrame mirrored(const CameraFrame& frame) {
  CameraFrame out = frame;
  for (std::int32_t r = 0; r < frame.rows; ++r) {
    for (std::int32_t c = 0; c < frame.cols; ++c) {
      const auto* from = frame.data.data() + std::size_t(r) * frame.step + std::size_t(c) * 3;
      auto* to = out.data.data() + std::size_t(r) * out.step + std::size_t(frame.cols - 1 - c) * 3;
      std::copy(from, from + 3, to);
    }
  }
  return out;
}

TEST_F(Photos, finds_the_one_open_hand_with_its_side_and_every_landmark_on_it) {
  const auto photo = read_ppm("right_hand_palm.ppm");
  ASSERT_TRUE(photo.valid());
  struct Case {
    CameraFrame picture;
    Handedness side;
    double fingers_point;  // +1 to the right, -1 to the left
  };
  // The network names the side as a picture of the palm (or a selfie) shows it.
  const Case cases[] = {{photo, Handedness::Right, 1.0}, {mirrored(photo), Handedness::Left, -1.0}};
  for (const auto& c : cases) {
    auto hands = detector->detect(c.picture);
    ASSERT_TRUE(hands) << hands.error().display();
    ASSERT_EQ(hands->size(), 1u);
    const auto& hand = hands->front();
    EXPECT_EQ(hand.handedness, c.side);
    ASSERT_EQ(hand.landmarks.size(), 21u);
    for (const auto& l : hand.landmarks) {
      EXPECT_TRUE(near_the_hand(c.picture, l.x, l.y, 2))
          << "landmark " << l.index << " at " << l.x << ", " << l.y;
    }
    // Each fingertip lies beyond its knuckle, the way the fingers point.
    for (const std::size_t base : {5u, 9u, 13u, 17u}) {
      EXPECT_GT((hand.landmarks[base + 3].x - hand.landmarks[base].x) * c.fingers_point, 40.0)
          << "finger from " << base;
    }
  }
}

TEST_F(Photos, finds_no_hand_in_a_picture_without_one) {
  const auto photo = read_ppm("kitten.ppm");
  ASSERT_TRUE(photo.valid());
  auto hands = detector->detect(photo);
  ASSERT_TRUE(hands) << hands.error().display();
  EXPECT_TRUE(hands->empty());
}

}  // namespace
}  // namespace hand_detection
