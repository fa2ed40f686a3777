#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input_plugin.h"
#include "engine/window/glfw_backend.h"
#include "engine/window/glfw_keys.h"
#include "engine/window/surface.h"
#include "engine/window/window_plugin.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/xvfb_server.h"

// Last: Xlib's macros would clash with other names.
#include <X11/Xlib.h>

extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace engine::window {
namespace {

using ecs::Entity;
using input::KeyCode;

// Runs frames until `done` holds (the X server answers asynchronously), at most ~5 s.
template <class F>
bool update_until(app::App& app, F&& done) {
  for (int i = 0; i < 500; ++i) {
    app.update();
    if (done()) return true;
    glfwWaitEventsTimeout(0.01);
  }
  return false;
}

TEST(GlfwBackend, window_on_a_chosen_monitor_goes_borderless_full_screen) {
  auto xvfb = test_support::XvfbServer::start("1920x1080x24");
  ASSERT_TRUE(xvfb) << "Xvfb did not start";
  test_support::DisplayEnvironment display_environment(*xvfb);
  auto made = GlfwWindowBackend::create();
  ASSERT_TRUE(made) << made.error().text;
  std::shared_ptr<WindowBackend> backend = *made;
  EXPECT_EQ(GlfwWindowBackend::create().error().kind, WindowError::Kind::BackendInUse);

  WindowPlugin plugin;
  plugin.backend = [backend] { return backend; };
  plugin.primary_window = Window{};
  plugin.primary_window->title = "windowed test";
  plugin.primary_window->resolution = WindowResolution(640.0f, 480.0f);
  plugin.primary_window->position = WindowPosition::centered(MonitorSelection::at_index(0));
  plugin.primary_window->decorations = false;
  app::App app;
  app.add_plugins(input::InputPlugin{}, std::move(plugin));
  app.update();

  auto monitor = app.world().query<const Monitor, ecs::With<PrimaryMonitor>>().single();
  ASSERT_TRUE(monitor);
  const auto [monitor_entity, m] = *monitor;
  EXPECT_EQ(m.physical_width, 1920u);
  EXPECT_EQ(m.physical_height, 1080u);
  EXPECT_EQ(m.physical_position, glm::ivec2(0, 0));

  auto window = app.world().query<const Window, ecs::With<PrimaryWindow>>().single();
  ASSERT_TRUE(window);
  const Entity win = std::get<0>(*window);
  auto* handle = static_cast<GLFWwindow*>(native_window_handle(app.world(), win));
  ASSERT_NE(handle, nullptr);
  int x = -1;
  int y = -1;
  glfwGetWindowPos(handle, &x, &y);
  EXPECT_EQ(glm::ivec2(x, y), glm::ivec2((1920 - 640) / 2, (1080 - 480) / 2));
  EXPECT_EQ(framebuffer_size(app.world(), win), glm::uvec2(640, 480));
  EXPECT_FALSE(vulkan_instance_extensions(app.world()).empty());

  app.world().get_mut<Window>(win)->mode =
      WindowMode::borderless_fullscreen(MonitorSelection::of(monitor_entity));
  ASSERT_TRUE(update_until(app, [&] {
    const Window& w = *app.world().get<Window>(win);
    return w.resolution.physical_width() == 1920 && w.resolution.physical_height() == 1080;
  }));
  EXPECT_NE(glfwGetWindowMonitor(handle), nullptr);
  EXPECT_EQ(framebuffer_size(app.world(), win), glm::uvec2(1920, 1080));
  glfwGetWindowPos(handle, &x, &y);
  EXPECT_EQ(glm::ivec2(x, y), glm::ivec2(0, 0));

  // Back to a window, then closed by despawning: the platform window goes with it.
  app.world().get_mut<Window>(win)->mode = WindowMode::windowed();
  app.world().get_mut<Window>(win)->resolution.set_physical_resolution(800, 600);
  ASSERT_TRUE(update_until(
      app, [&] { return framebuffer_size(app.world(), win) == glm::uvec2(800, 600); }));
  EXPECT_EQ(glfwGetWindowMonitor(handle), nullptr);
  app.world().despawn(win);
  app.update();
  EXPECT_TRUE(app.should_exit().has_value()) << "the primary window closed";
}

// A 320 × 240 window of the backend on an Xvfb of its own, beside a plain window of another
// program's, with a connection of the test's own to that X server.
class GlfwBackendBesideAnotherWindow : public ::testing::Test {
  // First, so the server outlives the backend's window and the test's connection.
  std::unique_ptr<test_support::XvfbServer> xvfb_;
  std::optional<test_support::DisplayEnvironment> display_environment_;

 protected:
  void SetUp() override {
    xvfb_ = test_support::XvfbServer::start("1280x720x24");
    ASSERT_TRUE(xvfb_) << "Xvfb did not start";
    display_environment_.emplace(*xvfb_);
    auto made = GlfwWindowBackend::create();
    ASSERT_TRUE(made) << made.error().text;
    backend = *made;
    spec.window.resolution = WindowResolution(320.0f, 240.0f);
    auto made_id = backend->create_window(spec);
    ASSERT_TRUE(made_id) << made_id.error().text;
    id = *made_id;
    handle = static_cast<GLFWwindow*>(backend->native_handle(id));
    ASSERT_NE(handle, nullptr);
    x = XOpenDisplay(xvfb_->display().c_str());
    ASSERT_NE(x, nullptr);
    ours = glfwGetX11Window(handle);
  }
  void TearDown() override {
    if (x) XCloseDisplay(x);
  }
  // The other program's window, mapped.
  ::Window open_other(int left, int top, unsigned width, unsigned height) {
    const ::Window other =
        XCreateSimpleWindow(x, DefaultRootWindow(x), left, top, width, height, 0, 0, 0);
    XMapWindow(x, other);
    XSync(x, False);
    return other;
  }

  std::shared_ptr<GlfwWindowBackend> backend;
  WindowSpec spec;
  BackendWindowId id = 0;
  GLFWwindow* handle = nullptr;
  ::Display* x = nullptr;
  ::Window ours = 0;
};

// The keyboard focus leaves for a moment while a modifier is held (as when a key is handed to
// another program): GLFW lets the modifier go as the focus leaves and drops its own release
// later. That release is reported all the same, after the keys typed before it.
TEST_F(GlfwBackendBesideAnotherWindow,
       a_key_held_across_a_focus_hand_over_is_released_when_it_goes_up) {
  const ::Window other = open_other(400, 0, 100, 100);
  std::vector<backend_event::Key> keys;
  const auto until = [&](auto done) {
    for (int i = 0; i < 500; ++i) {
      for (auto& e : backend->poll_events()) {
        if (auto* k = std::get_if<backend_event::Key>(&e)) keys.push_back(*k);
      }
      if (done()) return true;
      backend->wait_events(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    }
    return false;
  };
  const auto has = [&](std::uint32_t code, bool pressed, bool focus_release) {
    return std::any_of(keys.begin(), keys.end(), [&](const backend_event::Key& k) {
      return k.native_code == code && k.pressed == pressed && k.focus_release == focus_release;
    });
  };
  constexpr std::uint32_t kShift = 50, kKeyA = 38;
  const auto xdotool = [&](const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0);
  };
  XSetInputFocus(x, ours, RevertToParent, CurrentTime);
  XSync(x, False);
  xdotool("keydown Shift_L");
  ASSERT_TRUE(until([&] { return has(kShift, true, false); }));
  XSetInputFocus(x, other, RevertToParent, CurrentTime);
  XSetInputFocus(x, ours, RevertToParent, CurrentTime);
  XSync(x, False);
  ASSERT_TRUE(until([&] { return has(kShift, false, true); })) << "no release on focus loss";
  xdotool("key a keyup Shift_L");
  ASSERT_TRUE(until([&] { return has(kShift, false, false); })) << "the release never came";
  const auto a = std::find_if(keys.begin(), keys.end(),
                              [&](const auto& k) { return k.native_code == kKeyA && k.pressed; });
  const auto shift_up = std::find_if(keys.begin(), keys.end(), [&](const auto& k) {
    return k.native_code == kShift && !k.pressed && !k.focus_release;
  });
  EXPECT_LT(a, shift_up) << "the release came before a key typed while it was held";
}

// The Back-to-AR hot key puts the pointer into the window while another program's window holds
// the keyboard (the pointer stood over it); GLFW alone would ignore that warp.
TEST_F(GlfwBackendBesideAnotherWindow,
       the_pointer_is_put_into_a_window_that_does_not_hold_the_keyboard) {
  const ::Window other = open_other(600, 300, 200, 200);
  XSetInputFocus(x, other, RevertToParent, CurrentTime);
  XWarpPointer(x, None, other, 0, 0, 0, 0, 100, 100);
  XSync(x, False);
  for (int i = 0; i < 100 && glfwGetWindowAttrib(handle, GLFW_FOCUSED); ++i) {
    backend->wait_events(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(glfwGetWindowAttrib(handle, GLFW_FOCUSED));

  spec.window.physical_cursor_position = glm::dvec2(160, 120);
  backend->update_window(id, spec, ChangeCursorPosition);
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, x_in = -1, y_in = -1;
  unsigned int mask = 0;
  ASSERT_TRUE(XQueryPointer(x, ours, &root, &child, &root_x, &root_y, &x_in, &y_in, &mask));
  EXPECT_EQ(glm::ivec2(x_in, y_in), glm::ivec2(160, 120));
}

TEST(GlfwBackend, without_a_display_the_app_runs_windowless) {
  test_support::ScopedEnv no_display("DISPLAY", std::nullopt);
  auto made = GlfwWindowBackend::create();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind, WindowError::Kind::NoDisplay);
  app::App app;
  app.add_plugins(input::InputPlugin{}, WindowPlugin{});
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<WindowBackendResource>().backend->name(), "fake");
  EXPECT_FALSE(app.should_exit().has_value()) << "a window that never opened did not close";
}

TEST(GlfwKeys, translate_to_the_engine_vocabulary) {
  struct Case {
    int glfw;
    int scancode;
    KeyCode key;
  };
  const Case cases[] = {
      {GLFW_KEY_A, 38, KeyCode::KeyA},
      {GLFW_KEY_Z, 52, KeyCode::KeyZ},
      {GLFW_KEY_0, 19, KeyCode::Digit0},
      {GLFW_KEY_9, 18, KeyCode::Digit9},
      {GLFW_KEY_F1, 67, KeyCode::F1},
      {GLFW_KEY_F25, 0, KeyCode::F25},
      {GLFW_KEY_KP_7, 79, KeyCode::Numpad7},
      {GLFW_KEY_LEFT_SUPER, 133, KeyCode::SuperLeft},
      {GLFW_KEY_RIGHT_CONTROL, 105, KeyCode::ControlRight},
      {GLFW_KEY_GRAVE_ACCENT, 49, KeyCode::Backquote},
      {GLFW_KEY_ESCAPE, 9, KeyCode::Escape},
      {GLFW_KEY_UNKNOWN, 191, KeyCode::unidentified(input::NativeKeyCode::xkb(191))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::key_from_glfw(c.glfw, c.scancode), c.key) << "GLFW key " << c.glfw;
  }
  EXPECT_EQ(detail::button_from_glfw(GLFW_MOUSE_BUTTON_MIDDLE), input::MouseButton::Middle);
  EXPECT_EQ(detail::button_from_glfw(GLFW_MOUSE_BUTTON_4), input::MouseButton::Back);
  EXPECT_EQ(detail::button_from_glfw(GLFW_MOUSE_BUTTON_8), input::MouseButton::other(7));
}

}  // namespace
}  // namespace engine::window
