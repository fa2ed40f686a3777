#include "xr_stage/stage_plugins/rendering_window_manager/panel_pointer_input.h"

#include <chrono>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/picking/picking_plugin.h"
#include "platform/fake/fake_monitors.h"
#include "platform/monitors.h"
#include "shared/test_support/scoped_facility.h"
#include "xr_stage/stage_plugins/rendering_window_manager/tests/window_input_test_app.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using namespace std::chrono_literals;
using engine::ecs::Entity;
using platform::InputEvent;
using testing::WindowInputApp;
using Kind = InputEvent::Kind;

// On the 4 × 2.25 panel showing a 1920 × 1080 window, window position (460, 250) is 3/4 across
// and 0.1296 down the picture.
constexpr glm::vec2 kHitAt{460, 250};
constexpr glm::vec2 kHitPixel{1440, 140};

class PanelPointer : public ::testing::Test {
 protected:
  Entity window_panel(float x = 0.0f) {
    return t.spawn_panel(WindowInputApp::captured_window(WindowInputApp::kWindow, 1920, 1080), x);
  }
  std::vector<Entity> children_of(Entity panel) {
    const auto span = t.world().children_of(panel);
    return {span.begin(), span.end()};
  }
  WindowInputApp t;
};

TEST_F(PanelPointer, a_click_on_a_window_panel_clicks_at_the_hit_pixel_and_locks) {
  const Entity panel = window_panel();
  t.click(panel, kHitAt);

  const auto records = t.records();
  ASSERT_EQ(records.size(), 3u);
  const std::vector<Kind> kinds{records[0].event.kind, records[1].event.kind,
                                records[2].event.kind};
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::MoveTo, Kind::ButtonDown, Kind::ButtonUp}));
  for (const auto& r : records) {
    EXPECT_EQ(r.window, WindowInputApp::kWindow);
    EXPECT_NEAR(r.event.x, kHitPixel.x, 1);
    EXPECT_NEAR(r.event.y, kHitPixel.y, 1);
    if (r.event.kind != Kind::MoveTo) {
      EXPECT_EQ(r.event.button, platform::PointerButton::Left);
    }
  }

  const auto& lock = t.lock();
  ASSERT_TRUE(lock.active);
  EXPECT_EQ(lock.locked_panel, panel);
  EXPECT_NEAR(lock.cursor_position.x, kHitPixel.x, 1);
  EXPECT_NEAR(lock.cursor_position.y, kHitPixel.y, 1);
  const std::vector<Entity> markers{*lock.frame_entity, *lock.hint_entity, *lock.cursor_entity};
  EXPECT_EQ(children_of(panel), markers);
  for (const Entity m : markers) {
    EXPECT_EQ(*t.world().get<engine::picking::Pickable>(m), engine::picking::Pickable::ignore());
  }
  // The frame sits just behind the panel; the hint beyond its top edge (the image's first row).
  EXPECT_NEAR(t.world().get<engine::transform::Transform>(*lock.frame_entity)->translation.z,
              0.002f, 1e-6f);
  EXPECT_LT(t.world().get<engine::transform::Transform>(*lock.hint_entity)->translation.y,
            -2.25f / 2);
  EXPECT_EQ(t.cursor(),
            (engine::window::CursorOptions{false, engine::window::CursorGrabMode::Locked}));
  EXPECT_TRUE(t.popups().empty());
}

TEST_F(PanelPointer, only_presses_up_to_half_a_second_are_clicks) {
  for (const auto& [held, locks] : {std::tuple{500ms, true}, {501ms, false}}) {
    WindowInputApp fresh;
    const Entity panel =
        fresh.spawn_panel(WindowInputApp::captured_window(WindowInputApp::kWindow, 1920, 1080));
    fresh.click(panel, kHitAt, held);
    EXPECT_EQ(fresh.lock().active, locks) << held.count();
    EXPECT_EQ(fresh.records().size(), locks ? 3u : 0u) << held.count();
  }
}

TEST_F(PanelPointer, any_button_clicks_the_left_one_and_the_locked_panel_takes_no_second_click) {
  const Entity panel = window_panel();
  t.click(panel, kHitAt, 80ms, engine::picking::PointerButton::Secondary);
  ASSERT_TRUE(t.lock().active);
  EXPECT_EQ(t.records()[1].event.button, platform::PointerButton::Left);
  const auto before = t.lock();
  t.fake->clear();
  t.click(panel, {400, 300});
  EXPECT_TRUE(t.records().empty());
  EXPECT_EQ(t.lock().cursor_entity, before.cursor_entity);
  EXPECT_EQ(t.lock().cursor_position, before.cursor_position);
}

TEST_F(PanelPointer, clicking_a_second_window_panel_moves_every_marker_to_it) {
  const Entity a = window_panel(-3.0f);
  const Entity b = window_panel(3.0f);
  t.click(a, {220, 300});  // the centre of the left panel
  ASSERT_EQ(t.lock().locked_panel, a);
  t.click(b, {580, 300});
  ASSERT_EQ(t.lock().locked_panel, b);
  t.app.update();
  EXPECT_TRUE(children_of(a).empty());
  EXPECT_EQ(children_of(b).size(), 3u);
}

TEST_F(PanelPointer, a_click_that_cannot_reach_its_window_takes_no_lock_and_says_so) {
  const Entity a = window_panel(-3.0f);
  t.click(a, {220, 300});
  ASSERT_TRUE(t.lock().active);
  // The second panel's window has gone; its handle names nothing now.
  const Entity b = t.spawn_panel(WindowInputApp::captured_window(0x3e00099, 1920, 1080), 3.0f);
  t.fake->clear();
  t.click(b, {580, 300});
  t.app.update();
  EXPECT_TRUE(t.records().empty());
  EXPECT_FALSE(t.lock().active);
  EXPECT_TRUE(children_of(a).empty());
  EXPECT_EQ(t.cursor(), engine::window::CursorOptions{});
  EXPECT_EQ(t.popups(), std::vector<std::string>{std::string(click_refused_text)});
}

TEST_F(PanelPointer, a_window_that_says_nothing_about_itself_is_not_clicked) {
  t.fake->add_window(WindowInputApp::kWindow, {});
  t.click(window_panel(), kHitAt);
  EXPECT_TRUE(t.records().empty());
  EXPECT_FALSE(t.lock().active);
}

TEST_F(PanelPointer, a_click_on_a_monitor_panel_moves_the_desktop_pointer_and_keeps_the_lock) {
  // A monitor left of and above the primary one: desktop coordinates are negative there.
  platform::MonitorInfo left;
  left.id = 7;
  left.rect = {-1920, -200, 1920, 1080};
  platform::MonitorInfo primary;
  primary.id = 8;
  primary.rect = {0, 0, 1920, 1080};
  primary.is_primary = true;
  test_support::ScopedFacility monitors(platform::set_monitor_facility,
                                        std::make_shared<platform::FakeMonitorFacility>(
                                            std::vector<platform::MonitorInfo>{left, primary}));
  t.fake->set_virtual_desktop({-1920, -200, 3840, 1280});

  const Entity window = window_panel(-3.0f);
  t.click(window, {220, 300});
  ASSERT_TRUE(t.lock().active);
  common_kox::data::RenderingWindow monitor;
  monitor.id = 7;
  monitor.x = -1920;
  monitor.y = -200;
  monitor.width = 1920;
  monitor.height = 1080;
  const Entity panel = t.spawn_panel(monitor, 3.0f);
  t.fake->clear();
  t.click(panel, {580, 300});

  const auto records = t.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].window.has_value());
  EXPECT_EQ(records[0].event.kind, Kind::MoveTo);
  // The monitor's pixel (960, 540) from the virtual desktop's top-left corner.
  EXPECT_NEAR(records[0].event.x, 960, 1);
  EXPECT_NEAR(records[0].event.y, 540, 1);
  EXPECT_EQ(t.lock().locked_panel, window);
}

TEST_F(PanelPointer, a_press_grabs_the_panel_only_in_pointer_mode_1) {
  const Entity panel = window_panel();
  engine::picking::Pointer<engine::picking::Press> press{
      engine::picking::PointerId::mouse(), std::nullopt,
      engine::picking::Press{engine::picking::PointerButton::Primary, {}}};
  t.world().resource_mut<data::AppState>().pointer_mode = 0;
  t.world().trigger_targets(press, panel);
  EXPECT_FALSE(t.world().resource<data::AppState>().grabbed_panel);
  t.world().resource_mut<data::AppState>().pointer_mode = 1;
  t.world().trigger_targets(press, panel);
  EXPECT_EQ(t.world().resource<data::AppState>().grabbed_panel, panel);
}

TEST(LockImages, the_arrow_is_white_inside_with_a_fading_dark_outline) {
  const auto image = draw_arrow_cursor();
  ASSERT_EQ(std::tuple(image.width, image.height, image.data.size()),
            std::tuple(64u, 64u, 64u * 64u * 4u));
  auto pixel = [&](int x, int y) {
    const auto* p = &image.data[(static_cast<std::size_t>(y) * 64 + x) * 4];
    return std::tuple(int{p[0]}, int{p[1]}, int{p[2]}, int{p[3]});
  };
  EXPECT_EQ(std::get<3>(pixel(6, 6)), 255);                  // the tip is opaque
  EXPECT_EQ(pixel(10, 25), std::tuple(255, 255, 255, 255));  // well inside
  EXPECT_EQ(pixel(5, 20), std::tuple(0, 0, 0, 240));         // a pixel beyond the left edge
  EXPECT_EQ(pixel(1, 20), std::tuple(0, 0, 0, 0));           // four pixels beyond it
  EXPECT_EQ(pixel(60, 60), std::tuple(0, 0, 0, 0));

  const auto hint = draw_lock_hint();
  EXPECT_EQ(std::tuple(hint.width, hint.height), std::tuple(768u, 96u));  // the hint mesh is 8:1

  const auto quad = cursor_quad_mesh(2.0f);
  ASSERT_EQ(quad.positions.size(), 4u);
  // The local origin is the arrow's tip: texture point (0.09375, 0.09375).
  EXPECT_EQ(quad.positions[0], glm::vec3(-0.1875f, -0.1875f, 0));
  EXPECT_EQ(quad.uvs[0], glm::vec2(0, 0));
  EXPECT_EQ(quad.positions[2], glm::vec3(1.8125f, 1.8125f, 0));
}

}  // namespace
}  // namespace xr_stage::stage_plugins::rendering_window_manager
