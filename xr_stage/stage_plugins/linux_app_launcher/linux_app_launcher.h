#pragma once
// LinuxAppLauncherPlugin: the installed-apps launcher, a paged panel of round tiles (three rows
// of four) for the catalog's apps the user has not hidden, bent onto the sphere around the
// viewer 1.35 m in front of the camera, with page buttons when more than one page exists. A tile
// starts its app; the panel is rebuilt on every open and page change and keeps its page when it
// closes.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/ecs/entity.h"
#include "engine/render/color.h"
#include "engine/render/image.h"

namespace xr_stage::stage_plugins::linux_app_launcher {

/// Resource: the open panel's root, and the page shown or to be shown (from 0).
struct LinuxAppLauncherState {
  std::optional<engine::ecs::Entity> root;
  std::size_t page = 0;
  bool is_open = false;
  /// The panel was built before the catalog's first scan arrived: it is built again then.
  bool awaits_catalog = false;
};

/// Resource: icon images by the file they were loaded from; kept for the renderer's life.
struct LinuxAppIconCache {
  std::map<std::filesystem::path, engine::assets::Handle<engine::render::Image>> images;
};

/// Marker of the panel's root entity.
struct LinuxAppLauncherRoot {};
/// A tile with its app's catalog index (not its place on the page).
struct LinuxAppLauncherItem {
  std::size_t index = 0;
};
struct LinuxLauncherPrevButton {};
struct LinuxLauncherNextButton {};
struct LinuxLauncherCloseButton {};
/// The uniform scale a tile or button grows to while hovered, and the one it has now.
struct LinuxLauncherHoverScale {
  float target = 1.0f;
  float current = 1.0f;
};
/// Marker of a text quad, with its text (the message, a letter, a name, the page indicator).
struct LinuxLauncherText {
  std::string text;
};

/// Apps a page shows.
inline constexpr std::size_t kPageSize = 12;

/// A name as its tile shows it: up to 14 characters, else 12 and "…".
std::string tile_label(std::string_view name);

/// The colour of a tile without an icon: hue (initial × 37) mod 360, saturation 0.65,
/// lightness 0.45, as displayed.
engine::render::Color initial_colour(char32_t initial);

/// Where slot `slot` (0 to 11) lies on the flat panel: three rows of four from the top.
glm::vec2 page_slot(std::size_t slot);

class LinuxAppLauncherPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins::linux_app_launcher
