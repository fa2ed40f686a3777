#pragma once
// State of the settings window and overlays, kept between frames; inserted anew at every start.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/input/key_code.h"

namespace xr_stage::data {

/// A key-capture slot that holds this value waits for no key.
inline constexpr std::uint8_t kNoRecordingRow = 255;

/// The sections of the settings window, stored as one byte.
enum class SettingsSection : std::uint8_t {
  Displays = 0,
  Glasses = 1,
  Scene = 2,
  Passthrough = 3,
  HandTracking = 4,
  KeyBindings = 5,
  WebApps = 6,
  ManageApps = 7,
  Advanced = 8,
};

/// Size choices of the add-display row (values 0 to 7 are fixed sizes); `Custom` takes the
/// typed width and height.
enum class DisplaySizePreset : std::uint8_t {
  W1920H1080 = 0,
  W1600H900 = 1,
  W1440H900 = 2,
  W1366H768 = 3,
  W1280H800 = 4,
  W1280H720 = 5,
  W1024H768 = 6,
  W800H600 = 7,
  Custom = 8,
};

/// The web-app editor: the entry being written and what the last action reported.
struct WebAppForm {
  std::string url;
  std::string title;
  std::string glyph;
  glm::vec3 color{0.26f, 0.52f, 0.96f};
  /// The id of the entry being edited; none for a new one.
  std::optional<std::string> editing_id;
  std::optional<std::string> status;
  bool status_is_error = false;
};

struct UiState {
  bool settings_open = false;
  SettingsSection selected_tab = SettingsSection::Displays;
  bool show_imu_onboarding = false;
  bool show_quick_imu_tuning = false;
  /// The onboarding dialog opened by itself in this run; it does so at most once.
  bool imu_onboarding_prompted = false;
  std::string display_width_input = "1920";
  std::string display_height_input = "1080";
  DisplaySizePreset display_size_preset = DisplaySizePreset::Custom;
  std::string layout_setup_name;
  /// Keys captured so far for the row that records a combination, in the order pressed.
  std::vector<engine::input::KeyCode> captured_keys;
  bool show_hotkey_help = false;
  /// The `HotKeyAction` row that records keys, or kNoRecordingRow.
  std::uint8_t recording_hotkey = kNoRecordingRow;
  /// The `InputControllerAction` row that records keys, or kNoRecordingRow.
  std::uint8_t recording_binding = kNoRecordingRow;
  WebAppForm web_app_form;
  /// Name of the display setup activated at start; empty when none was.
  std::string active_display_setup;
};

}  // namespace xr_stage::data
