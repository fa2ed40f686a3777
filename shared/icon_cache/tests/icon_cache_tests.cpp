#include "shared/icon_cache/icon_cache.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "shared/test_support/temp_folder.h"

namespace icon_cache {
namespace {

// A 24-bit BMP header claiming `width` × `height` pixels, followed by `pixel_bytes` bytes.
std::string bmp(std::int32_t width, std::int32_t height, std::size_t pixel_bytes) {
  std::string out = "BM";
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&](std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  u32(static_cast<std::uint32_t>(54 + pixel_bytes));
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(static_cast<std::uint32_t>(pixel_bytes));
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  out.append(pixel_bytes, '\x7f');
  return out;
}

TEST(IconCache, icons_are_decoded_by_their_content_within_bounds) {
  test_support::TempFolder folder;
  const std::vector<std::uint8_t> rgba{255, 0, 0, 255, 0, 0, 255, 128};
  const auto png = store_icon("/bin/x", folder.path().string(), 2, 1, rgba);
  ASSERT_TRUE(png);
  std::filesystem::rename(*png, folder / "icon.jpg");  // the name says nothing
  const auto decoded = load_icon_rgba((folder / "icon.jpg").string());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->rgba, rgba);

  folder.write("small.bmp", bmp(2, 2, 16));
  const auto small = load_icon_rgba((folder / "small.bmp").string());
  ASSERT_TRUE(small);
  EXPECT_EQ(small->height, 2u);
  EXPECT_EQ(small->rgba.size(), 16u);

  // Refused before decoding: a header that claims more than 1024 pixels a side.
  folder.write("huge.bmp", bmp(4096, 4096, 16));
  // Refused before reading: more than 8 MiB.
  folder.write("big.bmp", bmp(1024, 1024, 9u << 20));
  folder.write("text.png", "not an image");
  folder.write("empty.png", "");
  for (const char* name : {"huge.bmp", "big.bmp", "text.png", "empty.png", "missing.png"}) {
    EXPECT_EQ(load_icon_rgba((folder / name).string()), std::nullopt) << name;
  }
  EXPECT_EQ(load_icon_rgba(folder.path().string()), std::nullopt);  // a folder
}

TEST(IconCache, svg_icons_are_drawn_into_the_caches_square) {
  test_support::TempFolder folder;
  // Twice as wide as high: a red left half and a half-transparent blue right half.
  folder.write("wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
    <rect x="0" y="0" width="50" height="50" fill="#ff0000"/>
    <rect x="50" y="0" width="50" height="50" fill="#0000ff" fill-opacity="0.5"/></svg>)");
  const auto pixels = read_icon_file((folder / "wide.svg").string());
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width, kSvgIconSide);
  ASSERT_EQ(pixels->height, kSvgIconSide);
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * pixels->width + x) * 4;
    return std::vector<int>(pixels->rgba.begin() + i, pixels->rgba.begin() + i + 4);
  };
  EXPECT_EQ(at(64, 128), (std::vector<int>{255, 0, 0, 255}));
  const auto blue = at(192, 128);  // straight, not premultiplied, alpha
  EXPECT_EQ(blue[2], 255);
  EXPECT_NEAR(blue[3], 128, 1);
  EXPECT_EQ(at(128, 10)[3], 0);  // above the picture, which keeps its proportions
  EXPECT_EQ(at(128, 245)[3], 0);

  // A document cannot reach other files, and one that does not parse gives nothing.
  folder.write("secret.png", "not drawn");
  folder.write("linked.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"
    xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">
    <image xlink:href="secret.png" width="10" height="10"/></svg>)");
  const auto linked = read_icon_file((folder / "linked.svg").string());
  ASSERT_TRUE(linked);
  EXPECT_TRUE(std::all_of(linked->rgba.begin(), linked->rgba.end(), [](auto v) { return v == 0; }));
  folder.write("broken.svg", "<svg");
  EXPECT_EQ(read_icon_file((folder / "broken.svg").string()), std::nullopt);
  EXPECT_EQ(read_icon_file((folder / "missing.svg").string()), std::nullopt);
}

// 50 squares under a morphology filter of a huge radius: a few kilobytes that take librsvg many
// seconds to draw.
std::string slow_svg() {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256">)"
                    R"(<filter id="f"><feMorphology operator="dilate" radius="1000"/></filter>)";
  for (int i = 0; i < 50; ++i) {
    svg += fmt::format(R"svg(<rect x="{}" y="{}" width="200" height="200" filter="url(#f)"/>)svg",
                       i, i);
  }
  return svg + "</svg>";
}

TEST(IconCache, an_svg_icon_that_draws_too_long_is_given_up_and_the_next_one_drawn) {
  test_support::TempFolder folder;
  folder.write("slow.svg", slow_svg());
  folder.write("plain.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                            R"(<rect width="8" height="8" fill="#00ff00"/></svg>)");
  EXPECT_EQ(read_icon_file((folder / "slow.svg").string()), std::nullopt);
  const auto plain = read_icon_file((folder / "plain.svg").string());
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::vector<int>(plain->rgba.begin(), plain->rgba.begin() + 4),
            (std::vector<int>{0, 255, 0, 255}));

  // A stop request ends the wait for a drawing of any deadline.
  const std::string svg = slow_svg();
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(svg.data()),
                                             svg.size());
  std::stop_source stop;
  std::jthread stopper([&] { stop.request_stop(); });
  EXPECT_EQ(rasterize_svg(bytes, 64, stop.get_token(), std::chrono::hours(1)), std::nullopt);
}

}  // namespace
}  // namespace icon_cache
