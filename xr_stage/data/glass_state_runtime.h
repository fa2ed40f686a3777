#pragma once
// Live, unsaved state of the connected glasses: the camera anchor of head tracking, the
// calibration shown, and the glasses' settings as far as the renderer follows them. Inserted at
// start in its reset values; the glasses manager keeps it up to date.

#include <cstdint>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace xr_stage::data {

struct GlassStateRuntime {
  /// Positional tracking has started for the connected glasses.
  bool six_dof_active = false;
  /// The last glasses position, already scaled by the six-dof sensitivity; meaningful only
  /// while `six_dof_active`.
  glm::vec3 six_dof_position{0.0f};
  /// The glasses orientation taken as straight ahead.
  glm::quat reference_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  /// The camera rotation that corresponds to `reference_orientation`.
  glm::quat base_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  /// The last raw orientation received from the glasses.
  glm::quat imu_orientation{1.0f, 0.0f, 0.0f, 0.0f};
  /// Share of a running calibration done, 0 to 1.
  std::optional<float> calibration_progress;
  /// The (scaled) glasses position that corresponds to `base_translation`.
  glm::vec3 six_dof_origin{0.0f};
  /// The camera translation that corresponds to `six_dof_origin`.
  glm::vec3 base_translation{0.0f};
  std::optional<std::uint8_t> film_level_max;
  /// As last reported, or last set by the automatic film.
  std::optional<std::uint8_t> film_level;
  /// What the automatic film restores when a screen comes into view again.
  std::optional<std::uint8_t> saved_film_level;
  std::optional<std::uint8_t> brightness_max;
  bool film_supported = false;
  /// The automatic film has cleared the film to 0 and not restored it yet.
  bool auto_film_cleared = false;
  bool brightness_supported = false;
  bool calibrated = false;
  bool calibrating = false;
  /// As last reported by the glasses.
  std::uint8_t brightness = 0;

  /// Every field back to its start value except `six_dof_position` (on connect and disconnect).
  void reset() {
    const glm::vec3 kept = six_dof_position;
    *this = GlassStateRuntime{};
    six_dof_position = kept;
  }
};

}  // namespace xr_stage::data
