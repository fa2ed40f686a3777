#include "xr_stage/stage_plugins/app_launcher/launcher_icons.h"

#include <array>

#include <imgui.h>

namespace xr_stage::stage_plugins::app_launcher {
namespace {

struct Offset {
  float x, y;
};

constexpr float kSquare = 5.0f;
constexpr float kSquarePitch = 7.5f;
constexpr float kSquareRounding = 2.0f;

// Corners of a flat-topped hexagon of circumradius 4.8, in drawing order.
constexpr std::array<Offset, 6> kHexCorners = {{{4.8f, 0.0f},
                                                {2.4f, 4.156922f},
                                                {-2.4f, 4.156922f},
                                                {-4.8f, 0.0f},
                                                {-2.4f, -4.156922f},
                                                {2.4f, -4.156922f}}};
constexpr std::array<Offset, 7> kHexCentres = {{{-4.1f, -7.1f},
                                                {4.1f, -7.1f},
                                                {-8.2f, 0.0f},
                                                {0.0f, 0.0f},
                                                {8.2f, 0.0f},
                                                {-4.1f, 7.1f},
                                                {4.1f, 7.1f}}};
constexpr float kHexOutline = 1.5f;
constexpr std::uint32_t kFillAlpha = 35;

}  // namespace

std::uint32_t honeycomb_fill(std::uint32_t colour) {
  return (colour & 0x00FFFFFFu) | kFillAlpha << 24;
}

void paint_line_icon(ImDrawList& painter, float x, float y, std::uint32_t colour) {
  const float half = kSquare / 2;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const ImVec2 c(x + i * kSquarePitch, y + j * kSquarePitch);
      painter.AddRectFilled({c.x - half, c.y - half}, {c.x + half, c.y + half}, colour,
                            kSquareRounding, ImDrawFlags_RoundCornersAll);
    }
  }
}

void paint_tinted_icon(ImDrawList& painter, float x, float y, std::uint32_t colour) {
  const std::uint32_t fill = honeycomb_fill(colour);
  for (const Offset& centre : kHexCentres) {
    std::array<ImVec2, kHexCorners.size()> points;
    for (std::size_t k = 0; k < points.size(); ++k) {
      points[k] = ImVec2(x + centre.x + kHexCorners[k].x, y + centre.y + kHexCorners[k].y);
    }
    painter.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), fill);
    if (colour != 0) {
      painter.AddPolyline(points.data(), static_cast<int>(points.size()), colour,
                          ImDrawFlags_Closed, kHexOutline);
    }
  }
}

}  // namespace xr_stage::stage_plugins::app_launcher
