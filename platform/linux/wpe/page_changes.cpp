#include "platform/linux/wpe/page_changes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::wpe {
namespace {

// Changes are found in bands of this many rows.
constexpr std::uint32_t kBandRows = 16;

// Appends `pixels` B, G, R, A/X bytes to `out`, with an opaque alpha for X.
void append_pixels(std::vector<std::uint8_t>& out, const std::uint8_t* pixels, std::size_t count,
                   bool opaque) {
  const std::size_t at = out.size();
  out.insert(out.end(), pixels, pixels + count * 4);
  if (!opaque) return;
  for (std::size_t i = at + 3; i < out.size(); i += 4) out[i] = 0xff;
}

// The first and one past the last pixel where two rows of `width` pixels differ; empty when
// they do not.
std::pair<std::uint32_t, std::uint32_t> differing_span(const std::uint8_t* a, const std::uint8_t* b,
                                                       std::uint32_t width) {
  const std::size_t bytes = std::size_t{width} * 4;
  if (std::memcmp(a, b, bytes) == 0) return {0, 0};
  // Whole blocks first, then the bytes of the block where they part.
  constexpr std::size_t kBlock = 64;
  std::size_t first = 0;
  while (first + kBlock <= bytes && std::memcmp(a + first, b + first, kBlock) == 0) first += kBlock;
  while (first < bytes && a[first] == b[first]) ++first;
  std::size_t end = bytes;
  while (end >= first + kBlock && std::memcmp(a + end - kBlock, b + end - kBlock, kBlock) == 0) {
    end -= kBlock;
  }
  while (end > first && a[end - 1] == b[end - 1]) --end;
  return {static_cast<std::uint32_t>(first / 4), static_cast<std::uint32_t>((end + 3) / 4)};
}

}  // namespace

std::optional<WebViewFrame> page_changes(const PaintedBuffer& buffer, bool whole,
                                         std::vector<std::uint8_t>& seen) {
  const auto* shm = buffer.pixels;
  const std::size_t stride = buffer.stride;
  const std::uint32_t width = buffer.width;
  const std::uint32_t height = buffer.height;
  const bool opaque = buffer.opaque;
  WebViewFrame frame{width, height, {}, {}};
  const std::size_t row = std::size_t{width} * 4;
  if (whole || seen.size() != row * height) {
    seen.resize(row * height);
    for (std::uint32_t y = 0; y < height; ++y) {
      std::memcpy(seen.data() + y * row, shm + y * stride, row);
    }
    frame.bgra.reserve(seen.size());
    append_pixels(frame.bgra, seen.data(), std::size_t{width} * height, opaque);
    return frame;
  }
  std::vector<WebViewArea> bands;
  std::size_t bytes = 0;
  for (std::uint32_t top = 0; top < height; top += kBandRows) {
    const std::uint32_t rows = std::min(kBandRows, height - top);
    std::uint32_t left = width;
    std::uint32_t right = 0;
    std::uint32_t first_row = top + rows;
    std::uint32_t end_row = top;
    for (std::uint32_t y = top; y < top + rows; ++y) {
      const auto [from, to] = differing_span(shm + y * stride, seen.data() + y * row, width);
      if (from == to) continue;
      left = std::min(left, from);
      right = std::max(right, to);
      first_row = std::min(first_row, y);
      end_row = y + 1;
    }
    if (left >= right) continue;
    bands.push_back({left, first_row, right - left, end_row - first_row});
    bytes += std::size_t{right - left} * (end_row - first_row) * 4;
  }
  if (bands.empty()) return std::nullopt;
  frame.bgra.reserve(bytes);
  for (const auto& band : bands) {
    for (std::uint32_t y = band.y; y < band.y + band.height; ++y) {
      const std::uint8_t* from = shm + y * stride + std::size_t{band.x} * 4;
      std::memcpy(seen.data() + y * row + std::size_t{band.x} * 4, from,
                  std::size_t{band.width} * 4);
      append_pixels(frame.bgra, from, band.width, opaque);
    }
    // A band under one of the same span lengthens it (a whole changed page is one part).
    auto& areas = frame.areas;
    if (!areas.empty() && areas.back().x == band.x && areas.back().width == band.width &&
        areas.back().y + areas.back().height == band.y) {
      areas.back().height += band.height;
    } else {
      areas.push_back(band);
    }
  }
  if (frame.areas.size() == 1 && frame.areas[0] == WebViewArea{0, 0, width, height}) {
    frame.areas.clear();
  }
  return frame;
}

}  // namespace platform::wpe
