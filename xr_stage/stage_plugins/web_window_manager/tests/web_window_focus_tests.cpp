#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/picking/picking_plugin.h"
#include "shared/test_support/log_capture.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"
#include "xr_stage/stage_plugins/web_window_manager/tests/web_window_test_app.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

using engine::ecs::Entity;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using engine::input::MouseButton;
using engine::render::Visibility;
using testing::WebWindowTest;
namespace picking = engine::picking;
constexpr const char* kLogger = "xr_stage::stage_plugins::web_window_manager";

class WebFocusTest : public WebWindowTest {
 protected:
  void SetUp() override {
    WebWindowTest::SetUp();
    add_camera();
    a = launch(web_app("Mail", "https://mail.example/"));
    b = launch(web_app("Docs", "https://docs.example/"));
    frames(1);
  }
  // Holds `held`, presses `pressed` for one frame, then lets all go.
  void keys(std::vector<KeyCode> held, std::vector<KeyCode> pressed) {
    auto& k = world().resource_mut<ButtonInput<KeyCode>>();
    for (const auto key : held) k.press(key);
    for (const auto key : pressed) k.press(key);
    frames(1);
    k.release_all();
    k.clear();
  }
  void mouse(MouseButton button) {
    auto& m = world().resource_mut<ButtonInput<MouseButton>>();
    m.press(button);
    frames(1);
    m.release_all();
    m.clear();
  }
  std::string title_text(const testing::WebWindowParts& w) {
    return world().get<rendering_window_manager::ChromeLabel>(w.title)->text;
  }

  testing::WebWindowParts a, b;
};

TEST_F(WebFocusTest, a_press_focuses_a_surface_unless_a_window_is_grabbed) {
  test_support::LogCapture logs;
  press(a.surface);
  EXPECT_EQ(focused(), a.surface);
  press(a.surface);  // again: nothing new
  EXPECT_EQ(logs.count(kLogger, fmt::format("info|Focused webview {}", a.surface)), 1u);
  frames(1);
  EXPECT_EQ(visibility(a.border), Visibility::Visible);
  EXPECT_EQ(visibility(b.border), Visibility::Hidden);

  press(b.surface, picking::PointerButton::Secondary);
  EXPECT_EQ(focused(), b.surface);

  // While b is held by its bar, pressing a changes nothing, and both borders show.
  world().resource_mut<data::AppState>().grabbed_panel = a.root;
  press(b.surface);
  frames(1);
  EXPECT_EQ(focused(), b.surface);
  EXPECT_EQ(visibility(a.border), Visibility::Visible);
  EXPECT_EQ(visibility(b.border), Visibility::Visible);
}

TEST_F(WebFocusTest, escape_and_a_left_click_elsewhere_release_the_focus) {
  test_support::LogCapture logs;
  keys({}, {KeyCode::Escape});  // nothing focused: nothing said
  EXPECT_FALSE(logs.has(kLogger, "info|Escape pressed: releasing webview focus"));

  press(a.surface);
  keys({}, {KeyCode::Escape});
  EXPECT_FALSE(focused().has_value());
  EXPECT_TRUE(logs.has(kLogger, "info|Escape pressed: releasing webview focus"));

  press(a.surface);
  mouse(MouseButton::Right);
  mouse(MouseButton::Middle);
  EXPECT_EQ(focused(), a.surface);

  // A left click with the pointer over the focused surface keeps it.
  picking::HoverMap hover;
  hover.pointers.push_back({picking::PointerId::mouse(), {{a.surface, picking::HitData{}}}});
  world().insert_resource(hover);
  mouse(MouseButton::Left);
  EXPECT_EQ(focused(), a.surface);

  // While a window is grabbed, a left click elsewhere keeps it too.
  world().resource_mut<picking::HoverMap>().pointers.clear();
  world().resource_mut<data::AppState>().grabbed_panel = b.root;
  mouse(MouseButton::Left);
  EXPECT_EQ(focused(), a.surface);

  world().resource_mut<data::AppState>().grabbed_panel.reset();
  mouse(MouseButton::Left);
  EXPECT_FALSE(focused().has_value());
  EXPECT_TRUE(logs.has(kLogger, "info|Clicked outside active webview: releasing focus"));
  frames(1);
  EXPECT_EQ(visibility(a.border), Visibility::Hidden);
}

TEST_F(WebFocusTest, shortcuts_pick_one_action_for_the_focused_or_first_window) {
  struct Case {
    const char* name;
    std::vector<KeyCode> held, pressed;
    bool focus_b;
    std::vector<std::string> a_calls, b_calls;
  };
  const Case cases[] = {
      {"ctrl r without focus reloads the first window",
       {KeyCode::ControlLeft},
       {KeyCode::KeyR},
       false,
       {"reload"},
       {}},
      {"super [ goes back on the focused window",
       {KeyCode::SuperRight},
       {KeyCode::BracketLeft},
       true,
       {},
       {"back"}},
      {"ctrl ] goes forward",
       {KeyCode::ControlRight},
       {KeyCode::BracketRight},
       true,
       {},
       {"forward"}},
      {"[ and ] together: only back",
       {KeyCode::ControlLeft},
       {KeyCode::BracketLeft, KeyCode::BracketRight},
       true,
       {},
       {"back"}},
      {"r and [ together: only reload",
       {KeyCode::SuperLeft},
       {KeyCode::KeyR, KeyCode::BracketLeft},
       true,
       {},
       {"reload"}},
      {"no modifier: nothing", {}, {KeyCode::KeyR}, true, {}, {}},
      {"shift is no modifier here", {KeyCode::ShiftLeft}, {KeyCode::BracketLeft}, false, {}, {}},
  };
  const auto navigation = [](std::vector<std::string> calls) {
    std::erase_if(
        calls, [](const std::string& c) { return c != "back" && c != "forward" && c != "reload"; });
    return calls;
  };
  for (const auto& c : cases) {
    const auto a_before = view_calls(0).size();
    const auto b_before = view_calls(1).size();
    world().resource_mut<data::FocusedWebview>().panel =
        c.focus_b ? std::optional<Entity>(b.surface) : std::nullopt;
    keys(c.held, c.pressed);
    frames(1);  // the browser layer forwards the requests
    const auto a_calls = view_calls(0);
    const auto b_calls = view_calls(1);
    EXPECT_EQ(navigation({a_calls.begin() + a_before, a_calls.end()}), c.a_calls) << c.name;
    EXPECT_EQ(navigation({b_calls.begin() + b_before, b_calls.end()}), c.b_calls) << c.name;
  }
}

TEST_F(WebFocusTest, page_title_and_address_rewrite_the_title_line) {
  world().trigger(browser_panel::WebviewTitleChanged{"Inbox (3)", a.surface});
  world().flush();
  EXPECT_EQ(root_of(a).current_title, "Inbox (3)");
  EXPECT_EQ(title_text(a), "Inbox (3)  \u00b7  https://mail.example/");
  EXPECT_EQ(title_text(b), "Docs  \u00b7  https://docs.example/");

  world().trigger(browser_panel::WebviewAddressChanged{"https://mail.example/inbox", a.surface});
  world().flush();
  EXPECT_EQ(root_of(a).current_url, "https://mail.example/inbox");
  EXPECT_EQ(title_text(a), "Inbox (3)  \u00b7  https://mail.example/inbox");

  // A page that belongs to no window changes nothing.
  const Entity stray = world().spawn(engine::transform::Transform{});
  world().trigger(browser_panel::WebviewTitleChanged{"Other", stray});
  world().flush();
  EXPECT_EQ(title_text(a), "Inbox (3)  \u00b7  https://mail.example/inbox");
  EXPECT_EQ(title_text(b), "Docs  \u00b7  https://docs.example/");
}

}  // namespace
}  // namespace xr_stage::stage_plugins::web_window_manager
