#pragma once
// The chrome bar of a monitor or window panel: a pill above the panel that grows on hover or
// while its panel is grabbed, shows the title, a curvature button and a close button, and lets
// the pointer grab and drag the panel. Lengths are world units in the bar's own frame.

#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/world.h"
#include "engine/mesh/mesh.h"
#include "engine/picking/events.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/video_renderer_info.h"

namespace xr_stage::stage_plugins::rendering_window_manager {

/// The look of chrome and lock markers: unlit, blended, drawn from both sides, with an optional
/// texture over the colour.
engine::assets::Handle<engine::render::StandardMaterial> chrome_material(
    engine::ecs::World& world, engine::render::Color color,
    engine::assets::Handle<engine::render::Image> texture = {});

/// Where along the panel's width a bar child sits (stored as u32; any other value is Right).
enum class ChromeAnchor : std::uint32_t { Left = 0, Center = 1, Right = 2 };

/// The title or a button on a chrome bar; `base_position` x follows the panel's width.
struct RenderingChromeBarChild {
  ChromeAnchor anchor = ChromeAnchor::Center;
  float offset_factor = 0.0f;
  engine::ecs::Entity panel = engine::ecs::Entity::placeholder();
  glm::vec3 base_position{0.0f};
};

/// A button on a chrome bar: the curvature step (`is_close` false) or the close button.
struct RenderingChromeButton {
  engine::ecs::Entity panel = engine::ecs::Entity::placeholder();
  float target_scale = 1.0f;  // 1.15 while the pointer is on it
  float scale = 1.0f;
  bool is_close = false;
};

/// Marks the text that shows the window's name.
struct RenderingChromeTitleText {
  engine::ecs::Entity panel = engine::ecs::Entity::placeholder();
};

/// A line of text drawn flat on the bar; `font_size` in points, one point is `kChromePoint`
/// world units.
struct ChromeLabel {
  std::string text;
  float font_size = 0.0f;
  engine::render::Color color;
};
inline constexpr float kChromePoint = 0.0025f;

/// Draws the label's text on a quad of `e` (when the text machinery is there) and keeps the
/// label on it.
void add_chrome_label(engine::ecs::World& world, engine::ecs::Entity e, ChromeLabel label);

/// Starts the drag of `held` by a primary press on its `bar`: the grab point is the pick's hit,
/// else where the pointer ray meets the plane through the bar facing the ray's origin, else the
/// held entity's place. False, and `drag` untouched, without a camera ray or a global transform
/// of `held`.
bool start_bar_drag(engine::ecs::World& world,
                    const engine::picking::Pointer<engine::picking::Press>& press,
                    engine::ecs::Entity bar, engine::ecs::Entity held,
                    data::WindowHandleDragState& drag);

/// Ends what a press on a bar of `held` began: the grab of the panel and its drag.
void end_bar_drag(engine::ecs::World& world, engine::ecs::Entity held);

/// What monitor and web-window bars share: how long a bar stays grown after the pointer left, the
/// hovered button's scale, and the expansions below which the title and buttons hide and above
/// which the notch hides.
inline constexpr float kChromeLingerSeconds = 0.35f;
inline constexpr float kChromeButtonHoverScale = 1.15f;
inline constexpr float kChromeChildExpansion = 0.15f;
inline constexpr float kChromeNotchExpansion = 0.25f;

/// The last frame's length in seconds (0 without a clock), which the bars animate by.
float chrome_frame_seconds(const engine::ecs::World& world);

/// Whether `panel` is the grabbed panel or window.
bool chrome_panel_grabbed(const engine::ecs::World& world, engine::ecs::Entity panel);

/// The bar's measures for a panel of `size` at expansion `e` (clamped to [0, 1]).
struct ChromeBarMetrics {
  float scale = 0.0f;            // the chrome unit the bar is measured in
  float collapsed_width = 0.0f;  // the width at e = 0
  float width = 0.0f;
  float height = 0.0f;
  float y = 0.0f;  // the bar's translation y in the panel's frame (negative is above on screen)
};
/// Measured in `unit`s; a panel's bar uses chrome_scale of the panel's width.
ChromeBarMetrics chrome_bar_metrics(glm::vec2 panel_size, float expansion, float unit);
ChromeBarMetrics chrome_bar_metrics(glm::vec2 panel_size, float expansion);

/// One frame of a bar's growth, eased by `dt` seconds: towards full while `held` (hovered, or
/// its panel grabbed) and for kChromeLingerSeconds after, counted down by the `elapsed` frame
/// time, else back to collapsed. False when the bar was already where it is heading, so that
/// nothing needs reshaping.
bool grow_chrome_bar(float& expansion, float& target, float& linger, bool held, float dt,
                     float elapsed);
/// grow_chrome_bar by this frame's time, asking the loop for what comes next: the next refresh
/// while the bar eases, one frame when its linger ends, nothing while it rests.
bool step_chrome_bar(engine::ecs::World& world, float& expansion, float& target, float& linger,
                     bool held);

/// The scale of a title or button (with its own `hover_scale`) on a bar at `expansion`: none
/// while the bar is too collapsed to show it.
float chrome_child_scale(float expansion, float hover_scale = 1.0f);
/// Whether a bar's title and buttons show at `expansion`, and whether its notch does.
engine::render::Visibility chrome_child_visibility(float expansion);
engine::render::Visibility chrome_notch_visibility(float expansion);

/// A button's hover scale after a frame of `dt` seconds on its way to `target`.
float ease_chrome_button(float scale, float target, float dt);

/// Puts `material` on the bar or button `e`.
void set_chrome_material(engine::ecs::World& world, engine::ecs::Entity e,
                         const engine::assets::Handle<engine::render::StandardMaterial>& material);
/// The pointer's arrival on a bar (`look` its hover look) or its leaving (`look` its resting
/// look): a bar whose panel is grabbed keeps its grab look.
void show_chrome_bar_hover(engine::ecs::World& world, engine::ecs::Entity bar,
                           engine::ecs::Entity panel,
                           const engine::assets::Handle<engine::render::StandardMaterial>& look);
/// The look a bar changes to when its panel's grab begins or ends, given the one it wears;
/// none when it wears the right one already.
std::optional<engine::assets::Handle<engine::render::StandardMaterial>> chrome_grab_look(
    bool grabbed, const engine::assets::Handle<engine::render::StandardMaterial>& worn,
    const engine::assets::Handle<engine::render::StandardMaterial>& grab_look,
    const engine::assets::Handle<engine::render::StandardMaterial>& rest_look);

/// The curvature after one press of the curvature button: 0 -> 0.25 -> 0.5 -> 0.75 -> 0.
float next_chrome_curvature(float curvature);

/// Where a bar child at (x, y, z) of a flat bar stands on a panel `width` wide bent by
/// `curvature`: on the arc, `z` in front of it, turned towards the arc's axis.
engine::transform::Transform chrome_child_on_curve(glm::vec3 base, float width, float curvature);

/// Spawns the notch, the title and the two buttons with their icons below `bar`, and attaches the
/// bar's and the buttons' pointer observers. `panel` is the bar's panel, described by `info`.
void spawn_chrome_bar_parts(engine::ecs::World& world, engine::ecs::Entity bar,
                            engine::ecs::Entity panel, const data::VideoRendererInfo& info);

/// Adds the four per-frame systems that animate and shape the bars.
void add_chrome_bar_systems(engine::app::App& app);

}  // namespace xr_stage::stage_plugins::rendering_window_manager
