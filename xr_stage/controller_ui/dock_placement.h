#pragma once
// Where the launcher dock stands: the box its top-left corner keeps inside, the normalised form
// stored in `AppSettings::menu_position`, and the older form in screen points.

#include <optional>
#include <utility>

#include <glm/vec2.hpp>

namespace xr_stage::controller_ui {

inline constexpr float kDockHeight = 64.0f;
inline constexpr float kDockWidthWithWebApps = 154.0f;
inline constexpr float kDockWidthWithoutWebApps = 94.0f;

/// The range of the dock's top-left corner; `hi` is never below `lo`.
struct DockBox {
  glm::vec2 lo{0.0f};
  glm::vec2 hi{0.0f};
};

/// The dock's width: as drawn in the previous frame when known (the row is wider than the
/// nominal widths), else the nominal width.
float dock_width(bool web_apps, std::optional<float> measured);

/// The box inside the screen rectangle from `min` to `max` for a dock `width` wide.
DockBox dock_box(glm::vec2 min, glm::vec2 max, float width);

/// A point of the box as fractions 0..1 of it; a flat axis gives 0.5 across, 1.0 down.
glm::vec2 normalize_dock_point(glm::vec2 point, const DockBox& box);

/// (-1, -1), (50, 50) and (0, 0) stand for the bottom centre.
bool is_default_dock_position(std::pair<float, float> stored);
/// A stored pair from an older version, in screen points.
bool is_legacy_dock_position(std::pair<float, float> stored);

/// The pair to store for a normalised point. The exact top-left corner is stored a hair to the
/// right, since (0, 0) reads as the bottom centre.
std::pair<float, float> stored_dock_position(glm::vec2 normalised);

/// The dock's top-left corner this frame: the live drag position when there is one, else the
/// bottom centre for a default pair, else the stored fractions of the box.
glm::vec2 dock_position(glm::vec2 min, glm::vec2 max, float width, std::pair<float, float> stored,
                        std::optional<glm::vec2> live);

}  // namespace xr_stage::controller_ui
