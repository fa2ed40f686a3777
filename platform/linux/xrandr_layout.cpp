#include "platform/linux/xrandr_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace platform::xrandr {
namespace {

constexpr std::size_t kEdidBlock = 128;
constexpr std::size_t kDescriptorOffsets[] = {54, 72, 90, 108};
constexpr std::size_t kDescriptorTextLength = 13;
constexpr std::uint8_t kMonitorNameTag = 0xFC;
constexpr std::uint8_t kEdidHeader[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// RandR's rotation bits.
constexpr std::uint16_t kRotate0 = 1, kRotate90 = 2, kRotate180 = 4, kRotate270 = 8;

constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int16_t>::max();

Error rejected(int code, std::string message) {
  return {ErrorKind::Refused, std::move(message), code};
}

}  // namespace

std::string edid_monitor_name(std::span<const std::uint8_t> edid) {
  if (edid.size() < kEdidBlock ||
      !std::equal(std::begin(kEdidHeader), std::end(kEdidHeader), edid.begin())) {
    return {};
  }
  for (std::size_t offset : kDescriptorOffsets) {
    const auto d = edid.subspan(offset, 18);
    // A display descriptor starts with a zero pixel clock.
    if (d[0] != 0 || d[1] != 0 || d[2] != 0 || d[3] != kMonitorNameTag) continue;
    std::string name;
    for (std::size_t i = 0; i < kDescriptorTextLength; ++i) {
      const std::uint8_t c = d[5 + i];
      if (c == 0x0A || c == 0x00) break;
      // The text is meant to be ASCII; anything else would not be valid UTF-8 in the records.
      name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  return {};
}

float mode_refresh_rate(std::uint64_t dot_clock, std::uint32_t h_total, std::uint32_t v_total,
                        bool interlace, bool double_scan) {
  double lines = v_total;
  if (double_scan) lines *= 2.0;
  if (interlace) lines /= 2.0;
  const double pixels = static_cast<double>(h_total) * lines;
  if (dot_clock == 0 || pixels <= 0.0) return 0.0f;
  return static_cast<float>(static_cast<double>(dot_clock) / pixels);
}

float rotation_degrees(std::uint16_t rotation) {
  switch (rotation & (kRotate0 | kRotate90 | kRotate180 | kRotate270)) {
    case kRotate90:
      return 90.0f;
    case kRotate180:
      return 180.0f;
    case kRotate270:
      return 270.0f;
    default:
      return 0.0f;
  }
}

double scale_from_dpi(std::optional<std::string_view> dpi_text) {
  if (!dpi_text) return 1.0;
  std::string_view text = *dpi_text;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  double dpi = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(dpi) ||
      dpi <= 0.0) {
    return 1.0;
  }
  return dpi / 96.0;
}

Result<LayoutPlan> plan_layout(std::vector<CrtcPlacement> crtcs, const ScreenLimits& limits,
                               std::uint32_t current_width, std::uint32_t current_height) {
  LayoutPlan plan{std::move(crtcs), current_width, current_height};
  if (plan.crtcs.empty()) return plan;

  std::int64_t min_x = std::numeric_limits<std::int64_t>::max();
  std::int64_t min_y = min_x;
  for (const auto& c : plan.crtcs) {
    min_x = std::min<std::int64_t>(min_x, c.x);
    min_y = std::min<std::int64_t>(min_y, c.y);
  }
  const std::int64_t shift_x = min_x < 0 ? -min_x : 0;
  const std::int64_t shift_y = min_y < 0 ? -min_y : 0;

  std::int64_t right = 0;
  std::int64_t bottom = 0;
  for (auto& c : plan.crtcs) {
    const std::int64_t x = c.x + shift_x;
    const std::int64_t y = c.y + shift_y;
    if (x > kMaxPosition || y > kMaxPosition) {
      return tl::unexpected(
          rejected(display_change_code::kBadParam,
                   fmt::format("position ({}, {}) is beyond the X screen's range", x, y)));
    }
    c.x = static_cast<std::int32_t>(x);
    c.y = static_cast<std::int32_t>(y);
    right = std::max<std::int64_t>(right, x + c.width);
    bottom = std::max<std::int64_t>(bottom, y + c.height);
  }
  if (right > limits.max_width || bottom > limits.max_height) {
    return tl::unexpected(
        rejected(display_change_code::kBadMode,
                 fmt::format("the arrangement needs a {}x{} screen, the X server allows {}x{}",
                             right, bottom, limits.max_width, limits.max_height)));
  }
  plan.screen_width = static_cast<std::uint32_t>(std::max<std::int64_t>(right, limits.min_width));
  plan.screen_height =
      static_cast<std::uint32_t>(std::max<std::int64_t>(bottom, limits.min_height));
  return plan;
}

}  // namespace platform::xrandr
