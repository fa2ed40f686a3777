#include "xr_stage/stage_plugins/app_launcher/launcher_icons.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>
#include <imgui.h>

namespace xr_stage::stage_plugins::app_launcher {
namespace {

// A painter of a live GUI frame without anti-aliasing, so that vertices lie on the shapes.
class IconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the folder the test runs in
    io.DisplaySize = ImVec2(200, 200);
    io.DeltaTime = 1.0f / 60;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::NewFrame();
    painter = ImGui::GetForegroundDrawList();
    painter->Flags &= ~(ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AntiAliasedLines |
                        ImDrawListFlags_AntiAliasedLinesUseTex);
    base = painter->VtxBuffer.Size;
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
  }
  struct Box {
    float x0 = std::numeric_limits<float>::max(), x1 = -std::numeric_limits<float>::max();
    float y0 = std::numeric_limits<float>::max(), y1 = -std::numeric_limits<float>::max();
  };
  // The extent of the vertices of each colour drawn since SetUp.
  std::map<std::uint32_t, Box> extents() {
    std::map<std::uint32_t, Box> out;
    for (int i = base; i < painter->VtxBuffer.Size; ++i) {
      const auto& v = painter->VtxBuffer[i];
      auto& b = out[v.col];
      b.x0 = std::min(b.x0, v.pos.x);
      b.x1 = std::max(b.x1, v.pos.x);
      b.y0 = std::min(b.y0, v.pos.y);
      b.y1 = std::max(b.y1, v.pos.y);
    }
    return out;
  }
  ImGuiContext* context = nullptr;
  ImDrawList* painter = nullptr;
  int base = 0;
};

TEST_F(IconTest, the_grid_covers_twenty_points_square_in_the_colour_alone) {
  paint_line_icon(*painter, 100, 50, kIconHovered);
  const auto boxes = extents();
  ASSERT_EQ(boxes.size(), 1u);
  const Box b = boxes.at(kIconHovered);
  EXPECT_FLOAT_EQ(b.x0, 90);
  EXPECT_FLOAT_EQ(b.x1, 110);
  EXPECT_FLOAT_EQ(b.y0, 40);
  EXPECT_FLOAT_EQ(b.y1, 60);
  // Nine separate squares: nothing is drawn in the 2.5-point gaps between them.
  for (int i = base; i < painter->VtxBuffer.Size; ++i) {
    const float dx = std::fabs(painter->VtxBuffer[i].pos.x - 100);
    EXPECT_FALSE(dx > 2.5f + 1e-4f && dx < 5.0f - 1e-4f) << painter->VtxBuffer[i].pos.x;
  }
}

TEST_F(IconTest, the_honeycomb_is_filled_faintly_and_outlined_in_the_colour) {
  EXPECT_EQ(honeycomb_fill(kIconNormal), icon_colour(255, 255, 255, 35));
  EXPECT_EQ(honeycomb_fill(kIconHovered), icon_colour(140, 200, 255, 35));
  paint_tinted_icon(*painter, 100, 100, kIconNormal);
  const auto boxes = extents();
  ASSERT_EQ(boxes.size(), 2u);
  const Box fill = boxes.at(honeycomb_fill(kIconNormal));
  EXPECT_NEAR(fill.x0, 87, 1e-4);  // x - 13 to x + 13
  EXPECT_NEAR(fill.x1, 113, 1e-4);
  EXPECT_NEAR(fill.y0, 100 - 7.1 - 4.156922, 1e-4);
  EXPECT_NEAR(fill.y1, 100 + 7.1 + 4.156922, 1e-4);
  const Box line = boxes.at(kIconNormal);  // a 1.5-point line on the same edges
  EXPECT_NEAR(line.x0, 87 - 0.75, 0.2);
  EXPECT_NEAR(line.x1, 113 + 0.75, 0.2);
}

TEST_F(IconTest, a_transparent_black_honeycomb_has_no_outline) {
  paint_tinted_icon(*painter, 100, 100, 0);
  const auto boxes = extents();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.begin()->first, icon_colour(0, 0, 0, 35));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::app_launcher
