#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input_plugin.h"
#include "engine/window/events.h"
#include "engine/window/fake_backend.h"
#include "engine/window/surface.h"
#include "engine/window/window_plugin.h"

namespace engine::window {
namespace {

using ecs::Entity;
using ecs::With;
using ecs::World;

Monitor monitor(const char* name, glm::ivec2 pos, std::uint32_t w, std::uint32_t h,
                std::uint32_t mhz = 60000) {
  Monitor m;
  m.name = name;
  m.physical_position = pos;
  m.physical_width = w;
  m.physical_height = h;
  m.refresh_rate_millihertz = mhz;
  return m;
}

// An app on a fake desktop with two side-by-side monitors, the right one primary.
struct Desktop {
  std::shared_ptr<FakeWindowBackend> fake = std::make_shared<FakeWindowBackend>();
  BackendMonitorId left = fake->add_monitor(monitor("LEFT", {0, 0}, 1920, 1080));
  BackendMonitorId right = fake->add_monitor(monitor("RIGHT", {1920, 0}, 2560, 1440), true);
  app::App app;

  explicit Desktop(WindowPlugin plugin = {}) {
    plugin.backend = [f = fake] { return f; };
    app.add_plugins(input::InputPlugin{}, std::move(plugin));
  }
  World& world() { return app.world(); }

  Entity monitor_named(const std::string& name) {
    for (auto [e, m] : world().query<const Monitor>()) {
      if (m.name == name) return e;
    }
    return Entity::placeholder();
  }
  Entity primary() {
    auto found = world().query<const Window, With<PrimaryWindow>>().single();
    return found ? std::get<0>(*found) : Entity::placeholder();
  }
  const FakeWindowBackend::FakeWindow* fake_window(Entity e) {
    const auto* handle = world().get<BackendWindow>(e);
    return handle ? fake->window(handle->id) : nullptr;
  }
  template <class T>
  std::vector<T> messages() {
    std::vector<T> out;
    ecs::MessageCursor<T> cursor;
    if (const auto* m = world().messages<T>()) {
      for (const T& msg : m->read(cursor)) out.push_back(msg);
    }
    return out;
  }
  bool exited() { return app.should_exit().has_value(); }
};

TEST(Monitors, mirror_the_desktop_and_follow_hot_plug) {
  Desktop d;
  d.app.update();
  const Entity right = d.monitor_named("RIGHT");
  ASSERT_TRUE(d.world().is_alive(right));
  const Monitor& m = *d.world().get<Monitor>(right);
  EXPECT_EQ(m.physical_position, glm::ivec2(1920, 0));
  EXPECT_EQ(m.physical_width, 2560u);
  EXPECT_EQ(m.refresh_rate_millihertz, 60000u);
  EXPECT_TRUE(d.world().has<PrimaryMonitor>(right));
  EXPECT_FALSE(d.world().has<PrimaryMonitor>(d.monitor_named("LEFT")));

  // Plugged in, changed, unplugged: the entities follow within one frame.
  const BackendMonitorId third = d.fake->add_monitor(monitor("THIRD", {-800, 0}, 800, 600));
  d.fake->update_monitor(d.right, monitor("RIGHT", {1920, 0}, 2560, 1440, 144000));
  d.fake->remove_monitor(d.left);
  d.app.update();
  EXPECT_TRUE(d.world().is_alive(d.monitor_named("THIRD")));
  EXPECT_EQ(d.monitor_named("RIGHT"), right) << "a changed monitor keeps its entity";
  EXPECT_EQ(d.world().get<Monitor>(right)->refresh_rate_millihertz, 144000u);
  EXPECT_EQ(d.monitor_named("LEFT"), Entity::placeholder());
  d.fake->remove_monitor(third);
  d.app.update();
  EXPECT_EQ(d.world().query<const Monitor>().count(), 1u);
}

TEST(Windows, primary_window_centred_on_a_chosen_monitor_then_borderless_on_another) {
  WindowPlugin plugin;
  plugin.primary_window = Window{};
  plugin.primary_window->title = "stage";
  plugin.primary_window->position = WindowPosition::centered(MonitorSelection::at_index(0));
  Desktop d(std::move(plugin));
  d.app.update();

  const Entity win = d.primary();
  const auto* fw = d.fake_window(win);
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->spec.window.title, "stage");
  EXPECT_EQ(fw->position, glm::ivec2((1920 - 1280) / 2, (1080 - 720) / 2));
  EXPECT_EQ(d.messages<WindowCreated>().size(), 1u);

  // The platform's answer comes back into the component.
  d.app.update();
  EXPECT_EQ(d.world().get<Window>(win)->position,
            WindowPosition::at({(1920 - 1280) / 2, (1080 - 720) / 2}));

  const Entity right = d.monitor_named("RIGHT");
  d.world().get_mut<Window>(win)->mode =
      WindowMode::borderless_fullscreen(MonitorSelection::of(right));
  d.app.update();
  EXPECT_TRUE(fw->fullscreen);
  EXPECT_EQ(fw->position, glm::ivec2(1920, 0));
  EXPECT_EQ(fw->size, glm::uvec2(2560, 1440));
  d.app.update();
  const Window& w = *d.world().get<Window>(win);
  EXPECT_EQ(w.resolution.physical_width(), 2560u);
  EXPECT_EQ(w.resolution.physical_height(), 1440u);
  EXPECT_EQ(fw->updates.size(), 1u) << "what the platform reported is not sent back to it";
}

TEST(Windows, only_changed_settings_reach_the_platform) {
  Desktop d;
  d.app.update();
  const Entity win = d.primary();
  d.app.update();
  const auto* fw = d.fake_window(win);
  ASSERT_NE(fw, nullptr);
  EXPECT_TRUE(fw->updates.empty());

  auto& w = *d.world().get_mut<Window>(win);
  w.title = "renamed";
  w.cursor_options = {false, CursorGrabMode::Locked};
  d.world().insert(win, CursorIcon{SystemCursorIcon::Move});
  d.app.update();
  ASSERT_EQ(fw->updates.size(), 1u);
  EXPECT_EQ(fw->updates[0], ChangeTitle | ChangeCursorOptions | ChangeCursorIcon);
  EXPECT_EQ(fw->spec.cursor_icon, SystemCursorIcon::Move);

  d.world().get_mut<Window>(win);  // touched, not changed
  d.app.update();
  EXPECT_EQ(fw->updates.size(), 1u);
}

TEST(Windows, app_without_primary_window_opens_windows_spawned_later) {
  WindowPlugin plugin;
  plugin.primary_window.reset();
  Desktop d(std::move(plugin));
  for (int i = 0; i < 3; ++i) d.app.update();
  EXPECT_TRUE(d.fake->open_windows().empty());
  EXPECT_FALSE(d.exited()) << "no window yet is not a closed primary window";

  Window settings;
  settings.title = "later";
  settings.mode = WindowMode::borderless_fullscreen(MonitorSelection::primary());
  d.app.add_systems(app::Update, [settings](World& w) {
    if (w.query<const Window>().empty()) w.commands().spawn(settings, PrimaryWindow{});
  });
  d.app.update();
  ASSERT_NE(d.fake->only_window(), nullptr);
  EXPECT_EQ(d.fake->only_window()->position, glm::ivec2(1920, 0)) << "primary monitor";
}

struct CloseCase {
  const char* name;
  ExitCondition condition;
  bool close_when_requested;
  bool close_primary;  // else the second window
  bool closed;
  bool exits;
};

class CloseRequests : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseRequests, close_and_exit_follow_the_settings) {
  const CloseCase& c = GetParam();
  WindowPlugin plugin;
  plugin.exit_condition = c.condition;
  plugin.close_when_requested = c.close_when_requested;
  Desktop d(std::move(plugin));
  Window second;
  second.title = "second";
  const Entity other = d.world().spawn(second);
  d.app.update();
  const Entity primary = d.primary();
  const Entity target = c.close_primary ? primary : other;

  // A reader in Update sees the request with the window still there and still primary.
  bool seen_alive = false;
  d.app.add_systems(app::Update, [&](World& w) {
    for (const auto& r : w.read_messages<WindowCloseRequested>()) {
      seen_alive = w.is_alive(r.window) && w.has<Window>(r.window) &&
                   (!c.close_primary || w.has<PrimaryWindow>(r.window));
    }
  });
  d.fake->push_event(backend_event::CloseRequested{d.world().get<BackendWindow>(target)->id});
  d.app.update();
  EXPECT_TRUE(seen_alive);
  EXPECT_EQ(!d.world().is_alive(target), c.closed);
  EXPECT_EQ(d.fake->open_windows().size(), c.closed ? 1u : 2u);
  EXPECT_EQ(d.messages<WindowClosed>().size(), c.closed ? 1u : 0u);
  EXPECT_EQ(d.exited(), c.exits);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloseRequests,
    ::testing::Values(
        CloseCase{"primary_closed_exits", ExitCondition::OnPrimaryClosed, true, true, true, true},
        CloseCase{"secondary_closed_stays", ExitCondition::OnPrimaryClosed, true, false, true,
                  false},
        CloseCase{"all_closed_needs_the_last", ExitCondition::OnAllClosed, true, true, true, false},
        CloseCase{"never_exit", ExitCondition::DontExit, true, true, true, false},
        CloseCase{"request_only", ExitCondition::OnPrimaryClosed, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Windows, despawning_the_last_window_ends_an_all_closed_app) {
  WindowPlugin plugin;
  plugin.exit_condition = ExitCondition::OnAllClosed;
  Desktop d(std::move(plugin));
  d.app.update();
  d.world().despawn(d.primary());
  d.app.update();
  EXPECT_TRUE(d.fake->open_windows().empty());
  EXPECT_TRUE(d.exited());
}

TEST(Windows, a_failed_open_is_logged_once_and_the_app_runs_on) {
  Desktop d;
  d.fake->fail_next_create("no visual");
  d.app.update();
  d.app.update();
  EXPECT_TRUE(d.fake->open_windows().empty()) << "not tried again";
  EXPECT_FALSE(d.world().has<BackendWindow>(d.primary()));
  EXPECT_FALSE(d.exited());
}

// Another program can take the cursor out of a window that holds the pointer without the window
// hearing of it: a move back to where the window last saw it must still reach the platform.
TEST(Windows, a_cursor_move_to_where_it_last_was_moves_it_again) {
  Desktop d;
  d.app.update();
  const Entity win = d.primary();
  d.app.update();
  const auto* fw = d.fake_window(win);
  ASSERT_NE(fw, nullptr);
  for (std::size_t moves = 1; moves <= 2; ++moves) {
    d.world().get_mut<Window>(win)->set_cursor_position(glm::vec2(960.0f, 540.0f));
    d.app.update();
    ASSERT_EQ(fw->updates.size(), moves);
    EXPECT_EQ(fw->updates.back(), ChangeCursorPosition);
  }
}

TEST(WindowEvents, cursor_and_focus_reach_the_component_and_the_messages) {
  Desktop d;
  d.app.update();
  const Entity win = d.primary();
  d.world().get_mut<Window>(win)->resolution.set_scale_factor_override(2.0f);
  d.app.update();
  const BackendWindowId id = d.world().get<BackendWindow>(win)->id;

  d.fake->push_event(backend_event::CursorMoved{id, {100.0, 50.0}});
  d.fake->push_event(backend_event::CursorMoved{id, {110.0, 40.0}});
  d.app.update();
  auto moved = d.messages<CursorMoved>();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].position, glm::vec2(50.0f, 25.0f)) << "logical pixels";
  EXPECT_FALSE(moved[0].delta.has_value());
  EXPECT_EQ(moved[1].delta, glm::vec2(5.0f, -5.0f));
  EXPECT_EQ(d.world().get<Window>(win)->cursor_position(), glm::vec2(55.0f, 20.0f));

  d.fake->push_event(backend_event::CursorLeft{id});
  d.app.update();
  EXPECT_FALSE(d.world().get<Window>(win)->cursor_position().has_value());

  // Keys held when the focus goes count as released: their releases never come.
  d.fake->push_event(backend_event::Key{id, input::KeyCode::KeyW, true, false});
  d.app.update();
  EXPECT_TRUE(
      d.world().resource<input::ButtonInput<input::KeyCode>>().just_pressed(input::KeyCode::KeyW));
  d.fake->push_event(backend_event::Focused{id, false});
  d.app.update();
  const auto& keys = d.world().resource<input::ButtonInput<input::KeyCode>>();
  EXPECT_FALSE(keys.pressed(input::KeyCode::KeyW));
  EXPECT_TRUE(keys.just_released(input::KeyCode::KeyW));
  EXPECT_FALSE(d.world().get<Window>(win)->focused);

  // Asking for the focus again goes to the platform.
  d.world().get_mut<Window>(win)->focused = true;
  d.app.update();
  const auto* fw = d.fake_window(win);
  ASSERT_FALSE(fw->updates.empty());
  EXPECT_EQ(fw->updates.back(), ChangeFocus);
}

TEST(Surface, answers_for_open_windows_only) {
  Desktop d;
  d.app.update();
  const Entity win = d.primary();
  EXPECT_EQ(framebuffer_size(d.world(), win), glm::uvec2(1280, 720));
  EXPECT_EQ(create_vulkan_surface(d.world(), win, VK_NULL_HANDLE).error().kind,
            WindowError::Kind::NoVulkan);
  const Entity stranger = d.world().spawn_empty();
  EXPECT_EQ(create_vulkan_surface(d.world(), stranger, VK_NULL_HANDLE).error().kind,
            WindowError::Kind::UnknownWindow);
  EXPECT_FALSE(framebuffer_size(d.world(), stranger).has_value());
  EXPECT_EQ(native_window_handle(d.world(), win), nullptr);
}

}  // namespace
}  // namespace engine::window
