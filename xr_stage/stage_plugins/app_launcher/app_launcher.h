#pragma once
// AppLauncherPlugin: the web-app launcher, a panel of round tiles in offset rows of four, five
// and four, bent onto the sphere around the viewer 1.35 m in front of the camera. A tile opens
// its web app; the Edit button opens the web-apps settings; the close button closes the panel.
// The panel is rebuilt from the settings' web apps on every open.

#include <cstddef>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/app/app.h"
#include "engine/ecs/entity.h"
#include "xr_stage/data/app_settings.h"

namespace xr_stage::stage_plugins::app_launcher {

/// Resource: the open panel's root, if any.
struct AppLauncherState {
  std::optional<engine::ecs::Entity> root;
  bool is_open = false;
};

/// Marker of the panel's root entity.
struct AppLauncherRoot {};
/// A tile with the web app it opens.
struct AppLauncherItem {
  data::WebAppDefinition app;
};
struct AppLauncherEditButton {};
struct AppLauncherCloseButton {};
/// The uniform scale a tile or button grows to while hovered, and the one it has now.
struct LauncherHoverScale {
  float target = 1.0f;
  float current = 1.0f;
};

/// The most web apps a panel shows.
inline constexpr std::size_t kMaxTiles = 12;

/// Where slot `slot` (0 to 12) lies on the flat panel: rows of 4, 5 and 4 from the top.
glm::vec2 web_app_slot(std::size_t slot);

class AppLauncherPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins::app_launcher
