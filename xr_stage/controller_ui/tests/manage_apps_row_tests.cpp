#include "xr_stage/controller_ui/widgets/manage_apps_row.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "shared/icon_cache/icon_cache.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/temp_folder.h"

namespace xr_stage::controller_ui::widgets {
namespace {

using Images = engine::assets::Assets<engine::render::Image>;

TEST(ManageAppsRow, placeholder_colours_follow_the_initial) {
  const std::pair<char32_t, std::array<std::uint8_t, 4>> cases[] = {
      {U'A', {143, 136, 196, 255}},
      {U'N', {196, 144, 136, 255}},
      {U'Z', {169, 196, 136, 255}},
      {U'7', {136, 143, 196, 255}},
  };
  for (const auto& [initial, colour] : cases) {
    EXPECT_EQ(initial_tile_colour(initial), colour) << static_cast<std::uint32_t>(initial);
  }
}

TEST(ManageAppsRow, each_icon_path_is_loaded_or_warned_about_once) {
  test_support::TempFolder folder;
  const std::vector<std::uint8_t> rgba(3 * 2 * 4, 90);
  const auto icon = icon_cache::store_icon("/bin/x", folder.path().string(), 3, 2, rgba);
  ASSERT_TRUE(icon);
  engine::ecs::World world;
  world.insert_resource(Images{});
  IconTextures textures;
  test_support::LogCapture logs;
  const auto& first = icon_texture(world, textures, *icon);
  ASSERT_TRUE(first);
  const auto* image = world.resource<Images>().get(first->id());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3u);  // not square: drawn into the square as it is
  EXPECT_EQ(image->height, 2u);
  // A second app with the same icon shares the texture.
  EXPECT_EQ(icon_texture(world, textures, *icon)->id(), first->id());

  const std::string gone = (folder / "deleted.png").string();
  const std::string warning = "warning|Apps menu: failed to decode icon " + gone;
  for (int frame = 0; frame < 3; ++frame)
    EXPECT_EQ(icon_texture(world, textures, gone), std::nullopt);
  EXPECT_EQ(logs.count("xr_stage::controller_ui::widgets::manage_apps_widget", warning), 1u);
  EXPECT_EQ(textures.size(), 2u);
}

// One frame of a headless Dear ImGui context with a window to draw rows into.
class GuiFrame {
 public:
  GuiFrame() : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the folder the test runs in
    io.DisplaySize = ImVec2(800, 600);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~GuiFrame() { ImGui::DestroyContext(context_); }
  // Draws `body` into a window and gives the colours of every vertex drawn.
  std::vector<ImU32> draw(const std::function<void()>& body) {
    ImGui::NewFrame();
    ImGui::Begin("rows");
    body();
    std::vector<ImU32> colours;
    for (const auto& v : ImGui::GetWindowDrawList()->VtxBuffer) colours.push_back(v.col);
    ImGui::End();
    ImGui::EndFrame();
    return colours;
  }

 private:
  ImGuiContext* context_;
};

bool has(const std::vector<ImU32>& colours, ImU32 colour) {
  return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

TEST(ManageAppsRow, a_hidden_app_is_dimmed_and_a_broken_icon_shows_the_tile_once_warned) {
  test_support::TempFolder folder;
  engine::ecs::World world;
  world.insert_resource(Images{});
  IconTextures textures;
  GuiFrame gui;
  const windows_apps::InstalledApp app{"Notes", std::nullopt, std::nullopt,
                                       (folder / "gone.png").string(), U'N'};
  const auto c = initial_tile_colour(U'N');
  const ImU32 tile = IM_COL32(c[0], c[1], c[2], c[3]);
  test_support::LogCapture logs;
  int controls = 0;
  for (const bool visible : {true, false, true}) {
    const auto colours =
        gui.draw([&] { draw_manage_apps_row(world, app, visible, textures, [&] { ++controls; }); });
    EXPECT_TRUE(has(colours, tile));
    EXPECT_EQ(has(colours, ImGui::GetColorU32(ImGuiCol_TextDisabled)), !visible);
  }
  EXPECT_EQ(controls, 3);  // the rest of the row is the list's, every frame
  EXPECT_EQ(logs.count("xr_stage::controller_ui::widgets::manage_apps_widget",
                       "warning|Apps menu: failed to decode icon " + *app.icon_path),
            1u);
}

}  // namespace
}  // namespace xr_stage::controller_ui::widgets
