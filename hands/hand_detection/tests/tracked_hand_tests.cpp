#include "hands/hand_detection/tracked_hand.h"

#include <gtest/gtest.h>

#include "hands/hand_detection/error.h"

namespace hand_detection {
namespace {

TEST(TrackedHand, landmark_finds_the_first_entry_with_that_number) {
  TrackedHand hand;
  EXPECT_FALSE(hand.landmark(0));
  hand.landmarks = {{8, 1.0, 2.0, 0.5, 0.7}, {0, 3.0, 4.0, 0.0, 0.7}, {8, 9.0, 9.0, 0.0, 0.7}};
  ASSERT_TRUE(hand.landmark(8));
  EXPECT_EQ(hand.landmark(8)->x, 1.0);
  EXPECT_EQ(hand.landmark(0)->y, 4.0);
  EXPECT_FALSE(hand.landmark(20));
}

TEST(HandDetectionError, displays_with_the_prefix_of_its_kind) {
  EXPECT_EQ(vision_error("device lost").value().display(), "vision: device lost");
  EXPECT_EQ(message_error("resize: invalid dimensions").value().display(),
            "resize: invalid dimensions");
  EXPECT_EQ(io_error(std::make_error_code(std::errc::no_such_file_or_directory)).value().display(),
            "I/O: No such file or directory");
}

}  // namespace
}  // namespace hand_detection
