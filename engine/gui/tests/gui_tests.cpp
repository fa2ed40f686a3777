#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/gui/gui.h"
#include "engine/input/input_plugin.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/gui_stacked.h"
#include "engine/render/material.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_plugin.h"
#include "engine/time/demand_steps.h"
#include "engine/transform/transform.h"
#include "engine/window/fake_backend.h"
#include "engine/window/window_plugin.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"

namespace engine::gui {
namespace {

using transform::GlobalTransform;
using transform::Transform;

// An app whose GUI draws over a camera into a 240 × 160 image; headless unless asked.
struct GuiApp {
  explicit GuiApp(bool gpu) {
    render::GpuSettings s;
    s.headless = !gpu;
    s.validation = gpu;
    app.add_plugins(transform::TransformPlugin{}, render::RenderPlugin{s}, GuiPlugin{});
    target = render::add_target_image(app, 240, 160);
    render::Camera cam;
    cam.target = render::RenderTarget::image(target);
    cam.clear_color = render::ClearColorConfig::custom(render::Color::rgba(0, 0, 1));
    app.world().spawn(cam, GuiCamera{}, Transform{}, GlobalTransform{});
    app.world().resource_mut<GuiInput>().from_engine = false;
  }
  void input(std::optional<glm::vec2> mouse, bool down) {
    auto& in = app.world().resource_mut<GuiInput>();
    in.mouse_position = mouse;
    in.mouse_down[0] = down;
  }
  app::App app;
  assets::Handle<render::Image> target;
};

// A fixed window with one button at a known place; counts the clicks the GUI reports.
struct Clicks {
  int count = 0;
};
void settings_window(ecs::World& world) {
  ImGui::SetNextWindowPos(ImVec2(20, 20));
  ImGui::SetNextWindowSize(ImVec2(160, 100));
  ImGui::Begin("Settings", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove);
  ImGui::SetCursorPos(ImVec2(10, 40));
  if (ImGui::Button("Apply", ImVec2(80, 30))) world.resource_mut<Clicks>().count++;
  ImGui::End();
}

// A text field under the settings window's button, for typing tests.
void name_field(ecs::World&, std::string& typed) {
  ImGui::SetNextWindowPos(ImVec2(20, 125));
  ImGui::SetNextWindowSize(ImVec2(200, 34));
  ImGui::Begin("Name", nullptr, ImGuiWindowFlags_NoDecoration);
  ImGui::SetNextItemWidth(180);
  char buffer[32] = {};
  typed.copy(buffer, sizeof(buffer) - 1);
  if (ImGui::InputText("##name", buffer, sizeof(buffer))) typed = buffer;
  ImGui::End();
}

TEST(Gui, button_clicks_arrive_through_gui_input_without_a_gpu) {
  GuiApp gui(false);
  gui.app.init_resource<Clicks>();
  gui.app.add_systems(GuiPass, settings_window);
  const glm::vec2 on_button(20 + 10 + 40, 20 + 40 + 15);

  gui.input(on_button, false);
  gui.app.update();
  EXPECT_EQ(gui.app.world().resource<GuiContext>().screen_size(), glm::vec2(240, 160));
  gui.input(on_button, true);
  gui.app.update();
  EXPECT_TRUE(gui.app.world().resource<GuiWantsInput>().mouse);  // over its window
  EXPECT_EQ(gui.app.world().resource<Clicks>().count, 0);        // a click is a press and a release
  gui.input(on_button, false);
  gui.app.update();
  EXPECT_EQ(gui.app.world().resource<Clicks>().count, 1);

  // Pressed on the button, released away from it: no click. Outside, the GUI leaves the mouse.
  gui.input(on_button, true);
  gui.app.update();
  gui.input(glm::vec2(230, 150), true);
  gui.app.update();
  gui.input(glm::vec2(230, 150), false);
  gui.app.update();
  EXPECT_EQ(gui.app.world().resource<Clicks>().count, 1);
  gui.app.update();
  EXPECT_FALSE(gui.app.world().resource<GuiWantsInput>().mouse);
}

// A text field being edited, with nothing else happening: its cursor shows for 0.8 s and hides
// for 0.4 s, and the loop runs a frame for each change rather than one every refresh.
TEST(Gui, the_cursor_of_an_edited_field_blinks_at_its_rate_on_a_loop_that_sleeps) {
  using namespace std::chrono_literals;
  GuiApp gui(false);
  gui.app.add_plugins(time::TimePlugin{});
  std::string typed;
  gui.app.add_systems(GuiPass, [&typed](ecs::World& w) { name_field(w, typed); });
  const glm::vec2 on_field(60, 135);
  gui.input(on_field, false);
  gui.app.update();
  gui.input(on_field, true);
  gui.app.update();
  gui.input(on_field, false);
  gui.app.update();
  ASSERT_TRUE(gui.app.world().resource<GuiWantsInput>().keyboard);  // the field is edited

  const auto blinking = time::run_on_demand(gui.app, 12s);
  EXPECT_FALSE(blinking.asleep);
  // Twenty changes in twelve seconds (two a period), each drawn once and looked at once more.
  EXPECT_GE(blinking.drawn, 19);
  EXPECT_LE(blinking.drawn, 22);
  EXPECT_LE(blinking.frames, 2 * blinking.drawn + 4);
}

// An app with one 240 × 160 window on a fake desktop, its GUI drawn into it (headless GPU).
struct WindowedGuiApp {
  WindowedGuiApp() {
    window::Monitor monitor;
    monitor.physical_width = 1920;
    monitor.physical_height = 1080;
    fake->add_monitor(monitor, true);
    window::WindowPlugin windows;
    windows.backend = [f = fake] { return f; };
    windows.primary_window = window::Window{};
    windows.primary_window->resolution = window::WindowResolution(240.0f, 160.0f);
    render::GpuSettings headless;
    headless.headless = true;
    app.add_plugins(input::InputPlugin{}, std::move(windows), transform::TransformPlugin{},
                    render::RenderPlugin{headless}, GuiPlugin{});
  }
  // Draws the settings window and the name field into the window; its backend id.
  window::BackendWindowId show_settings_and_name_field() {
    app.init_resource<Clicks>();
    app.add_systems(GuiPass, settings_window, [this](ecs::World& w) { name_field(w, typed); });
    app.world().spawn(render::Camera{}, GuiCamera{}, Transform{}, GlobalTransform{});
    app.update();
    return fake->open_windows().front();
  }
  std::shared_ptr<window::FakeWindowBackend> fake = std::make_shared<window::FakeWindowBackend>();
  app::App app;
  std::string typed;
};

TEST(Gui, takes_the_mouse_and_typed_text_of_the_window_it_draws_in) {
  WindowedGuiApp windowed;
  auto& app = windowed.app;
  auto& fake = windowed.fake;
  const window::BackendWindowId id = windowed.show_settings_and_name_field();
  ASSERT_EQ(fake->open_windows().size(), 1u);
  const std::string& typed = windowed.typed;
  using namespace window::backend_event;
  const auto click_at = [&](glm::dvec2 at) {
    fake->push_event(CursorMoved{id, at});
    app.update();
    fake->push_event(MouseButton{id, input::MouseButton::Left, true});
    app.update();
    fake->push_event(MouseButton{id, input::MouseButton::Left, false});
    app.update();
  };
  click_at({70, 75});
  EXPECT_EQ(app.world().resource<Clicks>().count, 1);
  EXPECT_EQ(app.world().resource<GuiContext>().screen_size(), glm::vec2(240, 160));

  click_at({60, 135});  // into the text field
  for (char32_t c : U"hi") fake->push_event(Character{id, c});
  app.update();
  app.update();
  EXPECT_EQ(typed, "hi");
  EXPECT_TRUE(app.world().resource<GuiWantsInput>().keyboard);
}

// A press and its release that arrive between two frames both reach the GUI, in order, as do
// keys and characters typed between two frames: a quick click is a click, two quick Backspaces
// delete two characters typed just before them.
TEST(Gui, input_that_comes_between_two_frames_reaches_it_in_order) {
  WindowedGuiApp windowed;
  auto& app = windowed.app;
  auto& fake = windowed.fake;
  const window::BackendWindowId id = windowed.show_settings_and_name_field();
  const std::string& typed = windowed.typed;
  using namespace window::backend_event;
  // The queue takes a frame per repeated change; a few frames let it drain.
  const auto settle = [&] {
    for (int i = 0; i < 6; ++i) app.update();
  };
  const auto quick_click = [&](glm::dvec2 at) {
    fake->push_event(CursorMoved{id, at});
    app.update();
    fake->push_event(MouseButton{id, input::MouseButton::Left, true});
    fake->push_event(MouseButton{id, input::MouseButton::Left, false});
    settle();
  };
  quick_click({70, 75});
  EXPECT_EQ(app.world().resource<Clicks>().count, 1);
  quick_click({70, 75});
  EXPECT_EQ(app.world().resource<Clicks>().count, 2);

  quick_click({60, 135});  // into the text field
  for (char32_t c : U"abx") {
    if (c) fake->push_event(Character{id, c});
  }
  fake->push_event(Key{id, input::KeyCode::Backspace, true});
  fake->push_event(Key{id, input::KeyCode::Backspace, false});
  fake->push_event(Key{id, input::KeyCode::Backspace, true});
  fake->push_event(Key{id, input::KeyCode::Backspace, false});
  settle();
  EXPECT_EQ(typed, "a");
  fake->push_event(Character{id, U'c'});
  fake->push_event(Key{id, input::KeyCode::Enter, true});
  fake->push_event(Key{id, input::KeyCode::Enter, false});
  settle();
  EXPECT_EQ(typed, "ac");
}

// The settings window of settings_window() in a windowed app with picking.
void picked_settings_window(WindowedGuiApp& windowed) {
  windowed.app.add_plugins(picking::PickingPlugin{});
  windowed.app.init_resource<Clicks>();
  windowed.app.add_systems(GuiPass, settings_window);
  windowed.app.world().spawn(render::Camera{}, GuiCamera{}, Transform{}, GlobalTransform{});
}

// Where a GUI window is under the mouse, nothing behind it is pressed or clicked; beside the
// window the same scene is.
TEST(Gui, its_windows_hide_what_lies_behind_them_from_the_mouse) {
  WindowedGuiApp windowed;
  auto& app = windowed.app;
  auto& fake = windowed.fake;
  picked_settings_window(windowed);
  // A backdrop that a scene backend finds under the mouse everywhere.
  const ecs::Entity backdrop = app.world().spawn();
  app.add_systems(
      app::PreUpdate,
      app::system([backdrop](ecs::World& w) {
        w.write_message(picking::PointerHits{picking::PointerId::mouse(), {{backdrop, {}}}, 0.0f});
      }).before("engine::picking::pointer_events"));
  int presses = 0;
  app.add_observer([&](ecs::Trigger<picking::Pointer<picking::Press>> t, ecs::World&) {
    if (t.original_target() == backdrop) ++presses;
  });
  app.update();
  const window::BackendWindowId id = fake->open_windows().front();
  using namespace window::backend_event;
  const auto press_at = [&](glm::dvec2 at) {
    fake->push_event(CursorMoved{id, at});
    fake->push_event(MouseButton{id, input::MouseButton::Left, true});
    fake->push_event(MouseButton{id, input::MouseButton::Left, false});
    app.update();
    app.update();
  };
  press_at({100, 60});  // over the window, in the frame the pointer came
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(app.world().resource<GuiWantsInput>().mouse);
  press_at({230, 150});  // beside it
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(app.world().resource<GuiWantsInput>().mouse);
}

TEST(Gui, a_stacked_panel_takes_the_mouse_from_the_windows_below_it) {
  WindowedGuiApp windowed;
  auto& app = windowed.app;
  auto& fake = windowed.fake;
  picked_settings_window(windowed);
  app.update();  // the settings window is open before the panel comes
  // A panel in front of the camera that a scene backend finds under the mouse everywhere.
  const ecs::Entity panel = app.world().spawn(render::GuiStacked{});
  bool panel_hit = true;
  app.add_systems(app::PreUpdate,
                  app::system([&](ecs::World& w) {
                    if (!panel_hit) return;
                    w.write_message(picking::PointerHits{
                        picking::PointerId::mouse(), {{panel, {}}}, picking::kStackedOrder});
                  }).before("engine::picking::pointer_events"));
  int presses = 0;
  app.add_observer([&](ecs::Trigger<picking::Pointer<picking::Press>> t, ecs::World&) {
    if (t.original_target() == panel) ++presses;
  });
  const window::BackendWindowId id = fake->open_windows().front();
  using namespace window::backend_event;
  const auto click_apply = [&] {
    fake->push_event(CursorMoved{id, {60, 75}});
    app.update();
    fake->push_event(MouseButton{id, input::MouseButton::Left, true});
    fake->push_event(MouseButton{id, input::MouseButton::Left, false});
    app.update();
    app.update();
  };
  click_apply();  // the panel lies over the window's button
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(app.world().resource<Clicks>().count, 0);
  // Without the panel the button is the mouse's again.
  panel_hit = false;
  app.world().despawn(panel);
  click_apply();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(app.world().resource<Clicks>().count, 1);
}

TEST(Gui, copy_and_paste_go_through_the_desktop_clipboard) {
  WindowedGuiApp windowed;
  windowed.fake->set_clipboard_text("https://example.org/");
  std::string pasted;
  windowed.app.add_systems(GuiPass, [&](ecs::World&) {
    if (!pasted.empty()) return;
    pasted = ImGui::GetClipboardText();
    ImGui::SetClipboardText("copied in the GUI");
  });
  windowed.app.update();
  EXPECT_EQ(pasted, "https://example.org/");
  EXPECT_EQ(windowed.fake->clipboard_text(), "copied in the GUI");
}

TEST(Gui, merged_fonts_supply_the_symbols_the_main_font_lacks) {
  const auto keyboard_glyph = [](GuiPlugin plugin) {
    app::App app;
    app.add_plugins(std::move(plugin));
    ImGui::SetCurrentContext(app.world().resource<GuiContext>().imgui());
    return ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(0x2328) != nullptr;
  };
  EXPECT_FALSE(keyboard_glyph(GuiPlugin{}));  // the default range is Latin only
  GuiPlugin with_symbols;
  with_symbols.extra_fonts.push_back(
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16.0f, true, {{0x2300, 0x23FF}}});
  with_symbols.extra_fonts.push_back({"/nonexistent.ttf"});  // skipped with a warning
  EXPECT_TRUE(keyboard_glyph(with_symbols));
}

TEST(Gui, emoji_reach_imgui_as_private_use_stand_ins) {
  const struct {
    std::string_view text, shown;
  } cases[] = {
      {"\U0001F4BE Save", "\uE4BE Save"},
      {"a\U0001F504b\U0001F6AA", "a\uE504b\uE6AA"},
      {"\U0001D54F", "\uF14F"},                        // a mathematical letter
      {"\u2328 \u00e9 plain", "\u2328 \u00e9 plain"},  // 16-bit characters stay
      {"\U00010348", "\U00010348"},                    // a block without stand-ins
      {"\xF0\x9F\x92", "\xF0\x9F\x92"},                // a cut sequence is left to ImGui
  };
  for (const auto& c : cases) EXPECT_EQ(with_emoji(c.text).str(), c.shown) << c.text;
}

TEST(Gui, a_symbol_font_draws_emoji_on_the_text_baseline) {
  GuiPlugin plugin;
  plugin.extra_fonts.push_back({"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                                16.0f,
                                true,
                                {},
                                {{0x1F4BE, 0x1F4BE}}});
  app::App app;
  app.add_plugins(std::move(plugin));
  ImGui::SetCurrentContext(app.world().resource<GuiContext>().imgui());
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const ImFont* font = atlas.Fonts[0];
  const ImFontGlyph* disk = font->FindGlyphNoFallback(*emoji_stand_in(0x1F4BE));
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(font->FindGlyphNoFallback(*emoji_stand_in(0x1F4BB)), nullptr);  // not asked for
  EXPECT_GT(disk->AdvanceX, 8.0f);
  // Inside the line like the capital letters of the text font, not hanging from its top.
  const ImFontGlyph* capital = font->FindGlyphNoFallback('H');
  EXPECT_GT(disk->Y1, capital->Y1 - 4.0f);
  EXPECT_LT(disk->Y0, capital->Y0 + 4.0f);
  // Its pixels are in the atlas where the glyph's texture coordinates point.
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  int inked = 0;
  for (int y = int(disk->V0 * height); y < int(disk->V1 * height); ++y) {
    for (int x = int(disk->U0 * width); x < int(disk->U1 * width); ++x)
      inked += pixels[y * width + x] > 128;
  }
  EXPECT_GT(inked, 20);
}

TEST(Gui, window_is_drawn_over_the_camera_target) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  GuiApp gui(true);
  ASSERT_TRUE(gui.app.world().has_resource<render::RenderDevice>());
  gui.app.init_resource<Clicks>();
  const auto green = gui.app.world().resource_mut<assets::Assets<render::Image>>().add(
      render::Image::filled(4, 4, render::Color::rgba(0, 1, 0)));
  gui.app.add_systems(GuiPass, settings_window, [green](ecs::World& world) {
    ImGui::SetNextWindowPos(ImVec2(150, 120));
    ImGui::SetNextWindowSize(ImVec2(80, 36));
    ImGui::Begin("Picture", nullptr, ImGuiWindowFlags_NoDecoration);
    image(world, green, {40, 16});  // at (158, 128) to (198, 144)
    ImGui::End();
  });
  ASSERT_TRUE(render::update_until_drawn(gui.app));
  gui.app.update();  // the backend is made in the first frame that has the target
  const auto img = render::read_image(gui.app, gui.target);
  ASSERT_TRUE(img) << img.error().text;

  using P = std::array<std::uint8_t, 4>;
  EXPECT_EQ(img->pixel(5, 5), (P{0, 0, 255, 255}));  // outside the window
  // The window body: ImGui's dark background, nearly opaque over the blue.
  const P body = img->pixel(150, 110);
  EXPECT_LT(body[0], 40);
  EXPECT_LT(body[2], 60);
  // The title bar differs from the body, and the button has its own colour.
  const P title = img->pixel(150, 28);
  EXPECT_NE(title, body);
  const P button = img->pixel(35, 80);
  EXPECT_NE(button, body);
  EXPECT_GT(button[2], button[0]);  // ImGui's buttons are blue
  // The button's label is drawn: light pixels inside the button.
  int light = 0;
  for (std::uint32_t y = 60; y < 90; ++y) {
    for (std::uint32_t x = 30; x < 110; ++x) {
      if (img->pixel(x, y)[0] > 180 && img->pixel(x, y)[1] > 180) ++light;
    }
  }
  EXPECT_GT(light, 15);
  EXPECT_EQ(img->pixel(178, 136), (P{0, 255, 0, 255}));  // the engine image
  EXPECT_NE(img->pixel(205, 136), (P{0, 255, 0, 255}));  // right of it: the window
  auto renderer = gui.app.world().resource<render::RenderDevice>().renderer;
  for (const auto& m : renderer->gpu().validation_messages()) ADD_FAILURE() << m;
}

// A window of one flat colour (its background), `size` at `at`.
void plain_window(const char* name, ImVec2 at, ImVec2 size) {
  ImGui::SetNextWindowPos(at);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
  ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
  ImGui::End();
  ImGui::PopStyleColor();
}

TEST(Gui, a_stacked_panel_lies_above_the_windows_opened_before_it_and_below_later_ones) {
  if (!render::vulkan_device_available())
    ORVELXR_FACILITY_SKIP() << "no Vulkan device on this machine";
  GuiApp gui(true);
  auto& world = gui.app.world();
  // The GUI's camera also draws the scene, one world unit a pixel.
  std::vector<ecs::Entity> cameras;
  for (auto [e, cam] : world.query<const render::Camera, ecs::With<GuiCamera>>()) {
    cameras.push_back(e);
  }
  for (const ecs::Entity e : cameras) {
    world.insert(e, render::Camera3d{});
    world.insert(e, render::Projection::orthographic(render::OrthographicProjection{}));
  }
  bool later_window = false;
  gui.app.add_systems(GuiPass, [&](ecs::World&) {
    plain_window("Earlier", ImVec2(60, 40), ImVec2(120, 80));
    if (later_window) plain_window("Later", ImVec2(110, 70), ImVec2(40, 20));
  });
  const auto picture = [&](const char* name) {
    EXPECT_TRUE(render::update_until_drawn(gui.app));
    gui.app.update();
    auto img = render::read_image(gui.app, gui.target);
    EXPECT_TRUE(img) << (img ? "" : img.error().text);
    if (img) {
      EXPECT_TRUE(test_support::save_png(test_support::screenshot_path(name), img->width,
                                         img->height, img->data));
    }
    return img ? *img : render::ImageData{};
  };
  using P = std::array<std::uint8_t, 4>;
  constexpr P black{0, 0, 0, 255}, red{255, 0, 0, 255};
  EXPECT_EQ(picture("gui_stacked_before.png").pixel(80, 55), black);

  // A red panel of 100 × 60 in the middle (70..170 × 50..110) opens over the earlier window.
  render::StandardMaterial material;
  material.base_color = render::Color::rgba(1, 0, 0);
  material.unlit = true;
  world.spawn(
      mesh::Mesh3d{world.resource_mut<assets::Assets<mesh::Mesh>>().add(mesh::rectangle(100, 60))},
      render::MeshMaterial3d<render::StandardMaterial>{
          world.resource_mut<assets::Assets<render::StandardMaterial>>().add(material)},
      render::GuiStacked{}, Transform{}, GlobalTransform{});
  auto img = picture("gui_stacked_over_earlier_window.png");
  EXPECT_EQ(img.pixel(80, 55), red);
  EXPECT_EQ(img.pixel(65, 45), black);  // the earlier window beside the panel

  // A window opened after the panel lies above it.
  later_window = true;
  img = picture("gui_stacked_under_later_window.png");
  EXPECT_EQ(img.pixel(130, 80), black);
  EXPECT_EQ(img.pixel(80, 55), red);

  // A click on the earlier window (its edge beside the panel) brings it back above the panel.
  gui.input(glm::vec2(64, 44), false);
  gui.app.update();
  gui.input(glm::vec2(64, 44), true);
  gui.app.update();
  gui.input(glm::vec2(64, 44), false);
  img = picture("gui_stacked_under_focused_window.png");
  EXPECT_EQ(img.pixel(80, 55), black);
  auto renderer = world.resource<render::RenderDevice>().renderer;
  for (const auto& m : renderer->gpu().validation_messages()) ADD_FAILURE() << m;
}

}  // namespace
}  // namespace engine::gui
