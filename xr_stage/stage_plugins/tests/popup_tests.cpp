#include "xr_stage/stage_plugins/popup.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/ecs/hierarchy.h"
#include "engine/gui/gui.h"
#include "engine/render/camera.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/time/time.h"
#include "engine/transform/transform.h"
#include "engine/ui/ui.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/facility.h"
#include "xr_stage/testing/render_test_app.h"

namespace xr_stage::stage_plugins {
namespace {

using namespace std::chrono_literals;
using data::PopupKind;
using engine::ecs::Entity;
namespace ui = engine::ui;

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugins(engine::time::TimePlugin{}, PopupPlugin{});
    app.world().insert_resource(engine::time::TimeUpdateStrategy::manual_duration(250ms));
  }
  void raise(std::string message, PopupKind kind) {
    ::test_support::capture_stdout();
    app.world().trigger(data::ShowPopupTrigger{std::move(message), kind});
    out += ::test_support::captured_stdout();
  }
  void update() {
    ::test_support::capture_stdout();
    app.update();
    out += ::test_support::captured_stdout();
  }
  // The top entity of the popup on screen, if any.
  std::optional<Entity> shown() {
    std::optional<Entity> found;
    for (auto [e, p] : app.world().query<const Popup>()) {
      EXPECT_FALSE(found) << "two popups at once";
      found = e;
    }
    return found;
  }
  // The text of the popup on screen: on its top entity or two levels below (card, text).
  std::string shown_text() {
    auto e = shown();
    if (!e) return {};
    for (int depth = 0; depth < 3; ++depth) {
      if (const auto* t = app.world().get<ui::Text>(*e)) return t->text;
      const auto children = app.world().children_of(*e);
      if (children.empty()) break;
      e = children.front();
    }
    return "<no text>";
  }
  std::size_t waiting() { return app.world().resource<PopupQueue>().entries.size(); }

  engine::app::App app;
  std::string out;
};

TEST_F(PopupTest, popups_show_one_at_a_time_in_arrival_order_for_their_kinds_time) {
  raise("one", PopupKind::Center);
  raise("two", PopupKind::Error);
  raise("three", PopupKind::Bottom);
  EXPECT_EQ(waiting(), 3u);
  // Frames of 0.25 s: 3.5 s is 14 frames, 2.0 s is 8; the next follows in the frame the last goes.
  std::vector<std::pair<std::string, int>> runs;
  for (int frame = 0; frame < 60; ++frame) {
    update();
    const std::string text = shown_text();
    if (text.empty()) continue;
    if (runs.empty() || runs.back().first != text) runs.push_back({text, 0});
    ++runs.back().second;
  }
  const std::vector<std::pair<std::string, int>> want = {{"one", 14}, {"two", 14}, {"three", 8}};
  EXPECT_EQ(runs, want);
  EXPECT_FALSE(shown());
  EXPECT_EQ(out,
            "Queueing popup (Center): one\n"
            "Queueing popup (Error): two\n"
            "Queueing popup (Bottom): three\n"
            "Showing popup (Center): one\n"
            "Showing popup (Error): two\n"
            "Showing popup (Bottom): three\n");
}

TEST_F(PopupTest, a_popup_raised_while_one_is_shown_waits_for_it) {
  raise("first", PopupKind::Bottom);
  update();
  const Entity first = *shown();
  raise("second", PopupKind::Center);
  update();
  EXPECT_EQ(shown(), first);
  EXPECT_EQ(waiting(), 1u);
  for (int i = 0; i < 7; ++i) update();  // 2.0 s in all
  EXPECT_FALSE(app.world().is_alive(first));
  EXPECT_EQ(shown_text(), "second");
  EXPECT_EQ(waiting(), 0u);
}

TEST_F(PopupTest, a_full_queue_drops_its_oldest_waiting_popup) {
  raise("shown", PopupKind::Bottom);
  update();
  const std::size_t n = PopupQueue::capacity + 5;
  for (std::size_t i = 0; i < n; ++i) raise("n" + std::to_string(i), PopupKind::Bottom);
  EXPECT_EQ(waiting(), PopupQueue::capacity);
  EXPECT_EQ(app.world().resource<PopupQueue>().entries.front().message, "n5");
  EXPECT_EQ(app.world().resource<PopupQueue>().entries.back().message, "n" + std::to_string(n - 1));
  EXPECT_EQ(shown_text(), "shown");  // the popup on screen is not the queue's to drop
  for (int i = 0; i < 8; ++i) update();
  EXPECT_EQ(shown_text(), "n5");
}

TEST_F(PopupTest, cards_centre_on_the_window_and_bottom_lines_stand_alone) {
  struct Case {
    PopupKind kind;
    ui::Color background, frame, text;
    float font_size;
  };
  const Case cases[] = {
      {PopupKind::Center, ui::Color::rgba(0.04f, 0.12f, 0.06f, 0.94f),
       ui::Color::rgba(0.13f, 0.77f, 0.37f), ui::Color::rgba(0.13f, 0.77f, 0.37f), 20},
      {PopupKind::Error, ui::Color::rgba(0.14f, 0.04f, 0.04f, 0.94f),
       ui::Color::rgba(0.94f, 0.27f, 0.27f), ui::Color::rgba(0.99f, 0.45f, 0.45f), 20},
  };
  auto& w = app.world();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(popup_kind_name(c.kind)));
    raise("card", c.kind);
    update();
    const Entity root = *shown();
    const auto* overlay = w.get<ui::Node>(root);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->position_type, ui::PositionType::Absolute);
    EXPECT_EQ(overlay->width.kind, ui::Val::Kind::Percent);
    EXPECT_EQ(overlay->width.value, 100);
    EXPECT_EQ(overlay->height.value, 100);
    EXPECT_EQ(overlay->justify_content, ui::JustifyContent::Center);
    EXPECT_EQ(overlay->align_items, ui::AlignItems::Center);
    EXPECT_FALSE(w.has<ui::BackgroundColor>(root));
    ASSERT_EQ(w.children_of(root).size(), 1u);
    const Entity card = w.children_of(root).front();
    const auto* node = w.get<ui::Node>(card);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->padding.left.value, 36);
    EXPECT_EQ(node->padding.right.value, 36);
    EXPECT_EQ(node->padding.top.value, 18);
    EXPECT_EQ(node->padding.bottom.value, 18);
    EXPECT_EQ(node->border.left.value, 2);
    EXPECT_EQ(node->border.bottom.value, 2);
    EXPECT_EQ(w.get<ui::BorderRadius>(card)->top_left, 14);
    EXPECT_EQ(w.get<ui::BorderRadius>(card)->bottom_right, 14);
    EXPECT_EQ(w.get<ui::BackgroundColor>(card)->color, c.background);
    EXPECT_EQ(w.get<ui::BorderColor>(card)->color, c.frame);
    ASSERT_EQ(w.children_of(card).size(), 1u);
    const auto* text = w.get<ui::Text>(w.children_of(card).front());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "card");
    EXPECT_EQ(text->font_size, c.font_size);
    EXPECT_EQ(text->color, c.text);
    for (int i = 0; i < 14; ++i) update();
    EXPECT_FALSE(w.is_alive(root));
    EXPECT_FALSE(w.is_alive(card));  // the card and text go with the overlay
  }

  raise("", PopupKind::Bottom);  // an empty message still shows, as an empty line
  update();
  const Entity line = *shown();
  const auto* node = w.get<ui::Node>(line);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->position_type, ui::PositionType::Absolute);
  EXPECT_EQ(node->left.value, 50);
  EXPECT_EQ(node->bottom.value, 50);
  EXPECT_EQ(w.get<ui::Text>(line)->font_size, 18);
  EXPECT_EQ(w.get<ui::Text>(line)->color, ui::Color::white());
  EXPECT_FALSE(w.has<ui::BackgroundColor>(line));
  EXPECT_TRUE(w.children_of(line).empty());
}

// A headless app with the UI laid out on a 640 x 480 target, as the window's UI layer is.
// The popups' app with the UI on a camera that draws into a `width` x `height` image, on the
// GPU or headless; the image.
engine::assets::Handle<engine::render::Image> add_popup_ui(engine::app::App& app, bool headless,
                                                           std::uint32_t width,
                                                           std::uint32_t height) {
  engine::render::GpuSettings settings;
  settings.headless = headless;
  app.add_plugins(engine::time::TimePlugin{}, engine::transform::TransformPlugin{},
                  engine::render::RenderPlugin{settings}, ui::UiPlugin{}, PopupPlugin{});
  const auto target = engine::render::add_target_image(app, width, height);
  engine::render::Camera camera;
  camera.target = engine::render::RenderTarget::image(target);
  camera.clear_color = engine::render::ClearColorConfig::custom(ui::Color::rgba(0.1f, 0.1f, 0.2f));
  app.world().spawn(camera, engine::transform::Transform{}, engine::transform::GlobalTransform{});
  return target;
}

TEST(PopupPlacement, a_bottom_popup_sits_50_px_from_the_left_and_bottom_edges) {
  engine::app::App app;
  add_popup_ui(app, true, 640, 480);

  ::test_support::capture_stdout();
  app.world().trigger(data::ShowPopupTrigger{"Glasses connected", PopupKind::Bottom});
  app.update();
  app.update();
  (void)::test_support::captured_stdout();

  std::optional<Entity> line;
  for (auto [e, p] : app.world().query<const Popup>()) line = e;
  ASSERT_TRUE(line);
  const auto* box = app.world().get<ui::ComputedNode>(*line);
  ASSERT_TRUE(box);
  EXPECT_GT(box->size.x, 100.0f) << "the text's own width, not the window's";
  EXPECT_LT(box->size.x, 400.0f);
  EXPECT_GT(box->size.y, 10.0f);
  EXPECT_EQ(box->position.x, 50.0f);
  EXPECT_FLOAT_EQ(box->position.y + box->size.y, 480.0f - 50.0f);
}

// Drawn: the white text lies in the bottom-left corner, 50 px in from both edges, and nowhere
// else. The picture goes to the build's screenshots folder.
TEST(PopupPlacement, a_drawn_bottom_popup_shows_its_text_in_the_bottom_left_corner) {
  if (!xr_stage::testing::RenderTestApp::available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  constexpr std::uint32_t kWidth = 640, kHeight = 360;
  xr_stage::testing::RenderTestApp render{xr_stage::testing::RenderTestApp::kRealTime};
  ASSERT_TRUE(render.ready());
  render.app.add_plugins(ui::UiPlugin{}, PopupPlugin{});
  engine::render::Camera camera = render.camera_into(kWidth, kHeight);
  camera.clear_color = engine::render::ClearColorConfig::custom(ui::Color::rgba(0.1f, 0.1f, 0.2f));
  render.world().spawn(camera, engine::transform::Transform{},
                       engine::transform::GlobalTransform{});

  ::test_support::capture_stdout();
  render.world().trigger(data::ShowPopupTrigger{"Glasses connected", PopupKind::Bottom});
  const auto px = render.draw("popup_bottom.png");
  (void)::test_support::captured_stdout();
  ASSERT_TRUE(px);

  std::uint32_t min_x = kWidth, max_x = 0, min_y = kHeight, max_y = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const auto p = px->pixel(x, y);
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
  }
  ASSERT_LE(min_x, max_x) << "no white text drawn";
  EXPECT_GE(min_x, 50u);
  EXPECT_LT(min_x, 60u);
  EXPECT_LT(max_y, kHeight - 50u);
  EXPECT_GT(max_y, kHeight - 60u);
  EXPECT_GT(min_y, kHeight / 2);
}

// A message about the open dialog shows over it: the card is drawn above the GUI's windows, which
// take no click on it.
TEST(PopupPlacement, a_card_shows_over_the_gui_windows_and_takes_their_clicks) {
  if (!xr_stage::testing::RenderTestApp::available()) ORVELXR_FACILITY_SKIP() << "no Vulkan device";
  constexpr std::uint32_t kWidth = 640, kHeight = 360;
  xr_stage::testing::RenderTestApp render{xr_stage::testing::RenderTestApp::kRealTime};
  ASSERT_TRUE(render.ready());
  render.app.add_plugins(engine::gui::GuiPlugin{}, ui::UiPlugin{}, PopupPlugin{});
  render.world().spawn(render.camera_into(kWidth, kHeight), engine::gui::GuiCamera{},
                       engine::transform::Transform{}, engine::transform::GlobalTransform{});
  render.world().resource_mut<engine::gui::GuiInput>().from_engine = false;
  int clicks = 0;
  // A green window over the whole target that counts the clicks it takes.
  render.app.add_systems(engine::gui::GuiPass, [&clicks](engine::ecs::World&) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 1.0f, 0.0f, 1.0f));
    ImGui::Begin("Dialog", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::InvisibleButton("whole", ImVec2(kWidth - 20.0f, kHeight - 20.0f));
    if (ImGui::IsItemClicked()) ++clicks;
    ImGui::End();
    ImGui::PopStyleColor();
  });

  ::test_support::capture_stdout();
  render.world().trigger(data::ShowPopupTrigger{"Invalid width", PopupKind::Error});
  const auto px = render.draw("popup_card_over_gui.png");
  (void)::test_support::captured_stdout();
  ASSERT_TRUE(px);
  // The card's dark red where the window's green lies below it; the window around it.
  const auto centre = px->pixel(kWidth / 2 - 60, kHeight / 2);
  EXPECT_GT(centre[0], centre[1]) << int(centre[0]) << "," << int(centre[1]);
  EXPECT_LT(centre[1], 60);
  EXPECT_GT(px->pixel(20, 20)[1], 200);

  const auto click = [&](glm::vec2 at) {
    for (const bool down : {false, true, false}) {
      auto& in = render.world().resource_mut<engine::gui::GuiInput>();
      in.mouse_position = at;
      in.mouse_down[0] = down;
      render.app.update();
    }
  };
  click({kWidth / 2.0f, kHeight / 2.0f});
  EXPECT_EQ(clicks, 0) << "a click on the card reached the window below";
  click({30.0f, 30.0f});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace xr_stage::stage_plugins
