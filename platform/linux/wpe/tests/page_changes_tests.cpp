#include "platform/linux/wpe/page_changes.h"

#include <gtest/gtest.h>

namespace platform::wpe {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 3 × 20 page (two row bands) painted with rows padded to 16 bytes; pixel (x, y) starts as
// bytes 10 * y + x, 0, 0, 0.
struct Painting {
  static constexpr std::uint32_t kWidth = 3;
  static constexpr std::uint32_t kHeight = 20;
  static constexpr std::size_t kStride = 16;
  Painting() : bytes(kStride * kHeight, 0) {
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x)
        at(x, y)[0] = static_cast<std::uint8_t>(10 * y + x);
    }
  }
  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return bytes.data() + y * kStride + x * 4; }
  PaintedBuffer buffer(bool opaque = false) const {
    return {bytes.data(), kStride, kWidth, kHeight, opaque};
  }
  Bytes bytes;
};

TEST(PageChanges, a_frame_brings_the_parts_that_differ_from_the_frames_before) {
  Painting page;
  Bytes seen;
  auto first = page_changes(page.buffer(), false, seen);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->areas.empty()) << "the first frame is the whole page";
  ASSERT_EQ(first->bgra.size(), 3u * 20 * 4);
  EXPECT_EQ((Bytes(first->bgra.begin() + 12, first->bgra.begin() + 16)), (Bytes{10, 0, 0, 0}));
  EXPECT_FALSE(page_changes(page.buffer(), false, seen).has_value()) << "nothing changed";

  // Pixel (1, 2) in the first band; pixels (1, 17) and (2, 18) in the second.
  page.at(1, 2)[1] = 7;
  page.at(1, 17)[2] = 8;
  page.at(2, 18)[3] = 9;
  auto parts = page_changes(page.buffer(), false, seen);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->areas, (std::vector<WebViewArea>{{1, 2, 1, 1}, {1, 17, 2, 2}}));
  EXPECT_EQ(parts->bgra, (Bytes{21,  7, 0, 0,                // (1, 2)
                                171, 0, 8, 0, 172, 0, 0, 0,  // (1, 17), (2, 17)
                                181, 0, 0, 0, 182, 0, 0, 9}));
  EXPECT_FALSE(page_changes(page.buffer(), false, seen).has_value()) << "seen is up to date";

  // An opaque page gets its alpha; a whole frame when asked, or when everything changed.
  page.at(0, 0)[0] = 99;
  auto opaque = page_changes(page.buffer(true), false, seen);
  ASSERT_TRUE(opaque.has_value());
  EXPECT_EQ(opaque->areas, (std::vector<WebViewArea>{{0, 0, 1, 1}}));
  EXPECT_EQ(opaque->bgra, (Bytes{99, 0, 0, 0xff}));
  auto asked = page_changes(page.buffer(), true, seen);
  ASSERT_TRUE(asked.has_value());
  EXPECT_TRUE(asked->areas.empty());
  for (auto& b : page.bytes) ++b;
  auto everything = page_changes(page.buffer(), false, seen);
  ASSERT_TRUE(everything.has_value());
  EXPECT_TRUE(everything->areas.empty());
  EXPECT_EQ(everything->bgra.size(), 3u * 20 * 4);
  EXPECT_EQ(everything->bgra[0], 100);
}

TEST(PageChanges, a_page_of_another_size_comes_whole) {
  Painting page;
  Bytes seen(7, 0);  // what a smaller page left
  auto frame = page_changes(page.buffer(), false, seen);
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(frame->areas.empty());
  EXPECT_EQ(frame->width, 3u);
  EXPECT_EQ(frame->height, 20u);
  EXPECT_EQ(seen.size(), 3u * 20 * 4);
}

}  // namespace
}  // namespace platform::wpe
