// Keyboard focus of web-app windows: taken by a press on a surface, released by Escape, a left
// click elsewhere or a press on the chrome; the border shows it. Ctrl or Super with R, [ and ]
// reload, go back and go forward; the title line follows the page's title and address.

#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/observer.h"
#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "engine/input/mouse.h"
#include "engine/picking/events.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/visibility.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/stage_plugins/web_window_manager/log.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_parts.h"

namespace xr_stage::stage_plugins::web_window_manager {
namespace {

using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::World;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using engine::picking::Pointer;
namespace picking = engine::picking;

std::optional<Entity> focused(const World& world) {
  const auto* focus = world.get_resource<data::FocusedWebview>();
  return focus ? focus->panel : std::nullopt;
}

bool any_grabbed(const World& world) {
  const auto* state = world.get_resource<data::AppState>();
  return state && state->grabbed_panel.has_value();
}

void on_webview_press(Trigger<Pointer<picking::Press>> t, World& world) {
  if (any_grabbed(world)) return;
  const Entity surface = t.target();
  if (focused(world) == surface) return;
  log()->info("Focused webview {}", surface);
  if (auto* focus = world.get_resource_mut<data::FocusedWebview>()) {
    focus->panel = surface;
  } else {
    world.insert_resource(data::FocusedWebview{surface});
  }
}

// A release on the surface ends a grab of its own window.
void on_webview_release(Trigger<Pointer<picking::Release>> t, World& world) {
  const auto* surface = world.get<WebviewWindowSurface>(t.target());
  if (!surface) return;
  if (auto* state = world.get_resource_mut<data::AppState>();
      state && state->grabbed_panel == surface->root) {
    state->grabbed_panel.reset();
  }
}

// Rewrites `current_title` or `current_url` of the surface's window and its title line.
void follow_page(World& world, Entity webview, const std::string& value,
                 std::string WebWindowRoot::*field) {
  std::optional<std::string> line;
  for (auto [e, root] : world.query<WebWindowRoot>()) {
    if (root.surface != webview) continue;
    root.*field = value;
    world.get_mut<WebWindowRoot>(e);  // marks the root changed
    line = title_line(root.current_title, root.current_url);
  }
  if (!line) return;
  std::vector<std::pair<Entity, rendering_window_manager::ChromeLabel>> titles;
  for (auto [e, title, label] :
       world.query<const WebChromeTitleText, const rendering_window_manager::ChromeLabel>()) {
    if (title.surface == webview) titles.push_back({e, {*line, label.font_size, label.color}});
  }
  for (auto& [e, label] : titles) rendering_window_manager::add_chrome_label(world, e, label);
}

void observe_title_changed(Trigger<browser_panel::WebviewTitleChanged> t, World& world) {
  follow_page(world, t->webview, t->title, &WebWindowRoot::current_title);
}

void observe_address_changed(Trigger<browser_panel::WebviewAddressChanged> t, World& world) {
  follow_page(world, t->webview, t->address, &WebWindowRoot::current_url);
}

}  // namespace

void clear_focused_webview(World& world) {
  if (auto* focus = world.get_resource_mut<data::FocusedWebview>()) focus->panel.reset();
}

void attach_surface_observers(engine::ecs::Commands& commands, Entity surface) {
  commands.entity(surface).observe(on_webview_press).observe(on_webview_release);
}

void handle_escape_unfocus(World& world) {
  const auto* keys = world.get_resource<ButtonInput<KeyCode>>();
  if (!keys || !keys->just_pressed(KeyCode::Escape) || !focused(world)) return;
  log()->info("Escape pressed: releasing webview focus");
  clear_focused_webview(world);
}

void handle_outside_click_unfocus(World& world) {
  const auto surface = focused(world);
  if (!surface || any_grabbed(world)) return;
  const auto* mouse = world.get_resource<ButtonInput<engine::input::MouseButton>>();
  if (!mouse || !mouse->just_pressed(engine::input::MouseButton::Left)) return;
  if (const auto* hover = world.get_resource<picking::HoverMap>();
      hover && hover->is_hovered(*surface)) {
    return;
  }
  log()->info("Clicked outside active webview: releasing focus");
  clear_focused_webview(world);
}

void update_webview_focus_visuals(World& world) {
  if (!world.resource_changed<data::FocusedWebview>() &&
      !world.resource_changed<data::AppState>()) {
    return;
  }
  const auto surface = focused(world);
  const auto* state = world.get_resource<data::AppState>();
  for (auto [e, border, visibility] :
       world.query<const WebWindowBorder, engine::render::Visibility>()) {
    const bool shown =
        (surface && border.surface == *surface) || (state && state->grabbed_panel == border.root);
    visibility = shown ? engine::render::Visibility::Visible : engine::render::Visibility::Hidden;
  }
}

void handle_web_navigation_shortcuts(World& world) {
  const auto* keys = world.get_resource<ButtonInput<KeyCode>>();
  if (!keys) return;
  const bool modifier = keys->pressed(KeyCode::ControlLeft) ||
                        keys->pressed(KeyCode::ControlRight) || keys->pressed(KeyCode::SuperLeft) ||
                        keys->pressed(KeyCode::SuperRight);
  if (!modifier) return;
  const bool reload = keys->just_pressed(KeyCode::KeyR);
  const bool back = keys->just_pressed(KeyCode::BracketLeft);
  const bool forward = keys->just_pressed(KeyCode::BracketRight);
  if (!reload && !back && !forward) return;
  std::optional<Entity> target = focused(world);
  if (!target) {
    for (auto [e, root] : world.query<const WebWindowRoot>()) {
      target = root.surface;
      break;
    }
  }
  if (!target) return;
  auto commands = world.commands();
  if (reload) {
    log()->info("Shortcut: Reloading webview {}", *target);
    commands.write_message(browser_panel::RequestReload{*target});
  } else if (back) {
    log()->info("Shortcut: Go Back on webview {}", *target);
    commands.write_message(browser_panel::RequestGoBack{*target});
  } else {
    log()->info("Shortcut: Go Forward on webview {}", *target);
    commands.write_message(browser_panel::RequestGoForward{*target});
  }
}

void add_page_observers(engine::app::App& app) {
  app.add_observer(observe_title_changed);
  app.add_observer(observe_address_changed);
}

}  // namespace xr_stage::stage_plugins::web_window_manager
