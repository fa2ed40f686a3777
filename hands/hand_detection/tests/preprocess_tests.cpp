#include "hands/hand_detection/preprocess.h"

#include <array>
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hand_detection {
namespace {

using ::testing::ElementsAre;

/// A frame whose pixel (x, y) is (x, y, x + y) mod 256 in blue, green, red.
CameraFrame gradient(std::int32_t cols, std::int32_t rows) {
  CameraFrame frame;
  frame.cols = cols;
  frame.rows = rows;
  frame.channels = 3;
  frame.step = std::size_t(cols) * 3;
  frame.data.resize(frame.step * std::size_t(rows));
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < cols; ++x) {
      auto* px = frame.data.data() + std::size_t(y) * frame.step + std::size_t(x) * 3;
      px[0] = std::uint8_t(x);
      px[1] = std::uint8_t(y);
      px[2] = std::uint8_t(x + y);
    }
  }
  return frame;
}

CameraFrame filled(std::int32_t cols, std::int32_t rows, std::uint8_t value) {
  auto frame = gradient(cols, rows);
  std::fill(frame.data.begin(), frame.data.end(), value);
  return frame;
}

bool row_is_black(const CameraFrame& frame, std::int32_t row) {
  const auto* start = frame.data.data() + std::size_t(row) * frame.step;
  return std::all_of(start, start + std::size_t(frame.cols) * 3, [](auto v) { return v == 0; });
}

bool column_is_black(const CameraFrame& frame, std::int32_t col) {
  for (std::int32_t y = 0; y < frame.rows; ++y) {
    const auto* px = frame.data.data() + std::size_t(y) * frame.step + std::size_t(col) * 3;
    if (px[0] != 0 || px[1] != 0 || px[2] != 0) return false;
  }
  return true;
}

TEST(Brightness, bytes_scale_shift_round_half_away_and_clamp) {
  struct Case {
    float scale;
    float bias;
    std::uint8_t in;
    std::uint8_t out;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 77, 77},   {1.0f + 1e-8f, 1e-8f, 77, 77}, {2.0f, 0.0f, 100, 200},
      {2.0f, 0.0f, 128, 255}, {1.0f, -10.0f, 5, 0},          {0.5f, 0.0f, 5, 3},
      {1.0f, 0.4f, 10, 10},   {1.0f, 0.5f, 10, 11},          {NAN, 0.0f, 10, 0},
  };
  for (const auto& c : cases) {
    auto frame = filled(2, 1, c.in);
    apply_brightness(frame, c.scale, c.bias);
    EXPECT_THAT(frame.data, ::testing::Each(c.out)) << c.scale << " " << c.bias << " " << int(c.in);
  }
}

TEST(Brightness, copy_with_brightness_leaves_the_source_and_reuses_the_destination) {
  const auto source = filled(4, 2, 100);
  CameraFrame destination = filled(8, 8, 1);
  const auto* buffer = destination.data.data();
  copy_with_brightness(destination, source, 2.0f, 0.0f);
  EXPECT_EQ(destination.data.data(), buffer);
  EXPECT_EQ(destination.cols, 4);
  EXPECT_EQ(destination.rows, 2);
  EXPECT_EQ(destination.step, 12u);
  EXPECT_THAT(destination.data, ::testing::Each(200));
  EXPECT_THAT(source.data, ::testing::Each(100));
}

TEST(Letterbox, places_the_resized_frame_centred_on_black) {
  struct Case {
    std::int32_t w, h, tw, th;
    std::int32_t nw, nh, left, top;
  };
  const Case cases[] = {
      {1280, 720, 192, 192, 192, 108, 0, 42}, {480, 640, 192, 192, 144, 192, 24, 0},
      {640, 480, 192, 192, 192, 144, 0, 24},  {55, 55, 224, 224, 223, 223, 0, 0},
      {71, 71, 224, 224, 223, 223, 0, 0},     {83, 83, 224, 224, 223, 223, 0, 0},
      {95, 95, 224, 224, 223, 223, 0, 0},     {97, 97, 224, 224, 223, 223, 0, 0},
      {224, 224, 224, 224, 224, 224, 0, 0},   {112, 112, 224, 224, 224, 224, 0, 0},
  };
  PreprocessScratch scratch;
  for (const auto& c : cases) {
    const auto source = filled(c.w, c.h, 200);
    auto result = resize_letterbox(scratch, source, c.tw, c.th);
    ASSERT_TRUE(result) << c.w;
    const auto& [letterboxed, resized] = *result;
    EXPECT_EQ(resized->cols, c.nw) << c.w << "x" << c.h;
    EXPECT_EQ(resized->rows, c.nh) << c.w << "x" << c.h;
    EXPECT_EQ(letterboxed->cols, c.tw);
    EXPECT_EQ(letterboxed->rows, c.th);
    EXPECT_EQ(letterboxed->step, std::size_t(c.tw) * 3);
    for (std::int32_t row = 0; row < c.top; ++row) EXPECT_TRUE(row_is_black(*letterboxed, row));
    for (std::int32_t row = c.top + c.nh; row < c.th; ++row) {
      EXPECT_TRUE(row_is_black(*letterboxed, row)) << row;
    }
    for (std::int32_t col = 0; col < c.left; ++col) EXPECT_TRUE(column_is_black(*letterboxed, col));
    for (std::int32_t col = c.left + c.nw; col < c.tw; ++col) {
      EXPECT_TRUE(column_is_black(*letterboxed, col));
    }
    // A flat picture stays flat (never compare resized pixels exactly: within a step).
    const auto* middle = letterboxed->data.data() +
                         std::size_t(c.top + c.nh / 2) * letterboxed->step +
                         std::size_t(c.left + c.nw / 2) * 3;
    EXPECT_NEAR(middle[0], 200, 1);
  }
}

TEST(Letterbox, resizing_in_bands_on_the_pool_matches_one_pass) {
  for (const auto& [w, h, tw, th] :
       {std::array{1280, 720, 192, 192}, std::array{480, 640, 192, 192},
        std::array{300, 300, 224, 224}, std::array{55, 55, 224, 224}}) {
    const auto source = gradient(w, h);
    PreprocessScratch single;
    PreprocessScratch banded;
    banded.pool = WorkerPool::create(4);
    const auto one = resize_letterbox(single, source, tw, th);
    const auto many = resize_letterbox(banded, source, tw, th);
    ASSERT_TRUE(one && many);
    ASSERT_EQ(one->first->data.size(), many->first->data.size());
    int worst = 0;
    for (std::size_t i = 0; i < one->first->data.size(); ++i) {
      worst = std::max(worst, std::abs(int(one->first->data[i]) - int(many->first->data[i])));
    }
    EXPECT_LE(worst, 1) << w << "x" << h;
  }
}

TEST(Letterbox, refuses_frames_that_give_no_picture) {
  PreprocessScratch scratch;
  CameraFrame empty;
  auto short_rows = gradient(4, 4);
  short_rows.data.resize(20);  // rows that run past the end of the buffer
  auto narrow_step = gradient(4, 4);
  narrow_step.step = 6;  // rows shorter than the width
  const CameraFrame* cases[] = {&empty, &short_rows, &narrow_step};
  for (const auto* frame : cases) {
    auto result = resize_letterbox(scratch, *frame, 192, 192);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "resize: invalid dimensions");
  }
  // So thin that the resized side drops below one pixel.
  auto line = gradient(1000, 1);
  EXPECT_FALSE(resize_letterbox(scratch, line, 192, 192));
  // The scratch is still usable afterwards.
  EXPECT_TRUE(resize_letterbox(scratch, gradient(8, 8), 16, 16));
}

TEST(Letterbox, a_padded_source_row_step_is_packed) {
  PreprocessScratch scratch;
  auto frame = filled(4, 2, 90);
  CameraFrame padded{std::vector<std::uint8_t>(2 * 16, 0), 16, 2, 4, 3};
  for (int r = 0; r < 2; ++r) std::fill_n(padded.data.begin() + r * 16, 12, 90);
  auto result = resize_letterbox(scratch, padded, 4, 2);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->first->data, frame.data);
}

TEST(Crop, an_upright_region_on_whole_pixels_copies_the_frame) {
  PreprocessScratch scratch;
  const auto frame = gradient(100, 80);
  // Side 20 centred on (50, 40): the crop's pixel (x, y) shows the frame's (40 + x, 30 + y).
  const HandRoi roi{0.2, 0.0, 0.5, 0.5, 0.9};
  ASSERT_TRUE(crop_rotated_roi(scratch, frame, roi));
  ASSERT_EQ(scratch.crop.cols, 20);
  ASSERT_EQ(scratch.crop.rows, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const auto* px = scratch.crop.data.data() + std::size_t(y) * scratch.crop.step + x * 3;
      ASSERT_EQ(px[0], 40 + x);
      ASSERT_EQ(px[1], 30 + y);
    }
  }
}

TEST(Crop, a_quarter_turn_shows_the_frame_turned) {
  PreprocessScratch scratch;
  scratch.pool = WorkerPool::create(3);
  const auto frame = gradient(100, 80);
  const HandRoi roi{0.2, std::numbers::pi / 2, 0.5, 0.5, 0.9};
  ASSERT_TRUE(crop_rotated_roi(scratch, frame, roi));
  // With θ = π/2 crop pixel (x, y) samples frame (50 - (y - 10), 40 + (x - 10)).
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const auto* px = scratch.crop.data.data() + std::size_t(y) * scratch.crop.step + x * 3;
      ASSERT_NEAR(px[0], 60 - y, 1) << x << "," << y;
      ASSERT_NEAR(px[1], 30 + x, 1) << x << "," << y;
    }
  }
}

TEST(Crop, outside_the_frame_is_black_whatever_the_last_crop_held) {
  PreprocessScratch scratch;
  const auto bright = filled(100, 80, 255);
  ASSERT_TRUE(crop_rotated_roi(scratch, bright, {0.2, 0.0, 0.5, 0.5, 1.0}));
  // Centred on the left edge: the left half of the crop lies outside the frame.
  ASSERT_TRUE(crop_rotated_roi(scratch, bright, {0.2, 0.0, 0.0, 0.5, 1.0}));
  EXPECT_TRUE(column_is_black(scratch.crop, 0));
  EXPECT_TRUE(column_is_black(scratch.crop, 9));
  EXPECT_FALSE(column_is_black(scratch.crop, 11));
}

TEST(Crop, regions_under_a_pixel_or_far_beyond_the_frame_give_no_crop) {
  PreprocessScratch scratch;
  const auto frame = gradient(100, 80);
  ASSERT_TRUE(crop_rotated_roi(scratch, frame, {0.2, 0.0, 0.5, 0.5, 1.0}));
  const auto before = scratch.crop.data;
  for (const double size : {0.0, 0.004, -1.0, double(NAN), 50.0, 1e300}) {
    EXPECT_FALSE(crop_rotated_roi(scratch, frame, {size, 0.0, 0.5, 0.5, 1.0})) << size;
  }
  EXPECT_EQ(scratch.crop.data, before);
  EXPECT_TRUE(crop_rotated_roi(scratch, frame, {3.0, 0.0, 0.5, 0.5, 1.0}));
}

TEST(Tensor, pixels_become_red_green_blue_floats) {
  CameraFrame frame{{0, 51, 255}, 3, 1, 1, 3};
  std::vector<float> tensor(3);
  ASSERT_TRUE(frame_to_tensor(frame, tensor));
  EXPECT_THAT(tensor, ElementsAre(1.0f, 0.20000002f, 0.0f));

  std::vector<float> short_tensor(2, 7.0f);
  auto failed = frame_to_tensor(frame, short_tensor);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "tensor buffer length mismatch");
  EXPECT_THAT(short_tensor, ElementsAre(7.0f, 7.0f));
}

}  // namespace
}  // namespace hand_detection
