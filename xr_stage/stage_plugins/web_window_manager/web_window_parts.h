#pragma once
// What the launch, chrome and focus files of the web-app windows share: the pointer observers the
// launch attaches, and the systems and global observers the plugin registers.

#include <string>

#include <glm/vec3.hpp>

#include "engine/app/app.h"
#include "engine/ecs/commands.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/world.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"

namespace xr_stage::stage_plugins::web_window_manager {

/// The title line's text: the title, two blanks, a middle dot, two blanks and the address.
std::string title_line(const std::string& title, const std::string& url);

/// Where a child at `offset` chrome units from `anchor` sits on the flat bar, `z` in front of it.
glm::vec3 chrome_rest_position(ChromeAnchor anchor, float offset, float width, float z);

/// The curvature after one press of the curvature button: 0 -> 0.15 -> 0.30 -> 0.50 -> 0.
float next_web_curvature(float curvature);

// Pointer observers, attached at launch.
void attach_surface_observers(engine::ecs::Commands& commands, engine::ecs::Entity surface);
void attach_bar_observers(engine::ecs::Commands& commands, engine::ecs::Entity bar);
void attach_button_observers(engine::ecs::Commands& commands, engine::ecs::Entity button);

// Update systems of the chrome.
void animate_chrome_button_hover(engine::ecs::World& world);
void animate_chrome_bar_expansion(engine::ecs::World& world);
void update_chrome_bar_drag_state(engine::ecs::World& world);
void update_chrome_bar_curvature(engine::ecs::World& world);

// Update systems of focus and shortcuts.
void handle_escape_unfocus(engine::ecs::World& world);
void handle_outside_click_unfocus(engine::ecs::World& world);
void handle_web_navigation_shortcuts(engine::ecs::World& world);
void update_webview_focus_visuals(engine::ecs::World& world);

/// Clears the focused webview, when there is one.
void clear_focused_webview(engine::ecs::World& world);

/// Registers the global observer of `CloseWebAppTrigger`; it acts only on a web-window root.
void add_close_observer(engine::app::App& app);
/// Registers the global observers of the page's title and address.
void add_page_observers(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::web_window_manager
