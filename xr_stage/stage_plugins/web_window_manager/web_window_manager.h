#pragma once
// WebWindowManagerPlugin: web-app windows in the AR space. Each window is a browser surface with
// a focus border behind it and a chrome bar above it (notch, five buttons, title line); launch
// and layout are in web_window_launch, the bar in web_window_chrome, focus in web_window_focus.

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
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/web_window_root.h"
#include "xr_stage/stage_plugins/rendering_window_manager/chrome_bar.h"

namespace xr_stage::stage_plugins::web_window_manager {

using data::WebWindowRoot;
using rendering_window_manager::ChromeAnchor;
using StandardMaterialHandle = engine::assets::Handle<engine::render::StandardMaterial>;

/// The browser surface of a window.
struct WebviewWindowSurface {
  engine::ecs::Entity root = engine::ecs::Entity::placeholder();
};

/// The focus border behind a window's surface.
struct WebWindowBorder {
  engine::ecs::Entity root = engine::ecs::Entity::placeholder();
  engine::ecs::Entity surface = engine::ecs::Entity::placeholder();
};

/// The chrome bar above a window's surface; it shows `idle_material` at first.
struct WebChromeBar {
  StandardMaterialHandle idle_material;
  StandardMaterialHandle hover_material;
  StandardMaterialHandle active_material;
  engine::ecs::Entity root = engine::ecs::Entity::placeholder();
  engine::ecs::Entity surface = engine::ecs::Entity::placeholder();
  /// Seconds the bar stays expanded after the pointer left it.
  float linger = 0.0f;
  /// 0 shows only the notch, 1 the full bar.
  float expansion = 0.0f;
  float expansion_target = 0.0f;
  /// The pointer is over the bar or one of its buttons.
  bool hovered = false;
};

/// A button or the title line on a bar; `offset` is in chrome units from `anchor`.
struct ChromeBarChild {
  ChromeAnchor anchor = ChromeAnchor::Center;
  float offset = 0.0f;
  engine::ecs::Entity root = engine::ecs::Entity::placeholder();
  /// Where the child sits on the bar while the window is flat.
  glm::vec3 rest_position{0.0f};
};

enum class ChromeButtonKind : std::uint8_t {
  Back = 0,
  Forward = 1,
  Reload = 2,
  Curvature = 3,
  Close = 4
};

struct WebChromeButton {
  ChromeButtonKind kind = ChromeButtonKind::Back;
  engine::ecs::Entity root = engine::ecs::Entity::placeholder();
  engine::ecs::Entity surface = engine::ecs::Entity::placeholder();
  float hover_target = 1.0f;
  float hover_scale = 1.0f;
};

/// The line that shows the page's title and address.
struct WebChromeTitleText {
  engine::ecs::Entity surface = engine::ecs::Entity::placeholder();
};

/// The "..." that stands in for the collapsed bar.
struct ChromeMiniNotch {};

/// The chrome unit of a window `width` wide: every chrome size is a multiple of it.
inline float chrome_unit(float width) { return width / 1.28f; }

/// The page size in pixels of a window of `size` world units: 1920 wide, the height of the same
/// aspect, kept within 100 to 4096 (a size that is no number gives 100).
glm::vec2 browser_pixel_size(glm::vec2 size);

/// What the launch chooses a window's size from; sizes that are not finite and positive count
/// as absent.
struct WindowSizeSources {
  /// The size of the last monitor or window panel, when one exists.
  std::optional<glm::vec2> last_panel;
  /// The size of the first web window, when one exists.
  std::optional<glm::vec2> first_web_window;
  /// The usable field of view in degrees.
  float camera_fov = 25.0f;
  /// The first monitor's size in pixels, when one is listed.
  std::optional<glm::vec2> first_monitor;
};
glm::vec2 choose_web_window_size(const WindowSizeSources& sources);

/// Where a button or the title line stands on a window `width` wide bent by `curvature`.
engine::transform::Transform chrome_child_transform(glm::vec3 rest_position, float width,
                                                    float curvature);

/// Makes the window's surface, title-bar and border meshes again from its size and curvature;
/// a handle that names no loaded mesh is skipped.
void rebuild_web_window_meshes(engine::ecs::World& world, const WebWindowRoot& root);

/// Global observer target: opens a window for `LaunchWebAppTrigger`.
void launch_web_window(engine::ecs::World& world, const data::WebAppDefinition& app);

class WebWindowManagerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins::web_window_manager
