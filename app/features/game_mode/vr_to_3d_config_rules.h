#pragma once
// The rules of the VRto3D configuration editor that need no screen: what its number fields let
// through, how values become field texts, how the field texts become the configuration a save
// merges into the file, and the texts of the user-setting and display cards.

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/features/game_mode/vrto3d_config.h"

namespace app::features::game_mode {

/// The 16 number fields, in the editor's order; hmd_* have no visible field and carry the
/// file's values through a save.
inline constexpr std::array<std::string_view, 16> kNumberFields = {
    "render_width",  "render_height", "hmd_height",      "hmd_x",
    "hmd_y",         "hmd_yaw",       "aspect_ratio",    "fov",
    "depth",         "convergence",   "display_latency", "display_frequency",
    "display_index", "pitch_radius",  "ctrl_deadzone",   "ctrl_sensitivity"};
/// The 10 switches; use_open_track has no control and carries the file's value.
inline constexpr std::array<std::string_view, 10> kFlagFields = {
    "async_enable", "disable_hotkeys", "tab_enable",     "reverse_enable", "vd_fsbs_hack",
    "dash_enable",  "auto_focus",      "use_open_track", "pitch_enable",   "yaw_enable"};
inline constexpr std::array<std::string_view, 3> kNameFields = {"pose_reset_key", "ctrl_toggle_key",
                                                                "ctrl_toggle_type"};

/// Whether a number field holds an integer ("render_width") or a real ("fov").
bool isWholeNumberField(std::string_view key);

/// Drops every character that is not a digit.
QString filterWholeNumber(const QString& text);
/// Keeps the leading part of the form digits, one optional ".", digits.
QString filterDecimal(const QString& text);

/// An integer in plain decimal, a real in its shortest form with a fraction ("4.0", "0.011").
QString numberText(const OrderedJson& value);
QString numberText(std::optional<double> value);

/// A real from field text; none for the empty text and anything that is not a number.
std::optional<double> parseReal(const QString& text);

/// One user setting as the editor holds it.
struct UserSettingDraft {
  std::optional<QString> loadKey;
  std::optional<QString> storeKey;
  std::optional<QString> keyType;
  std::optional<double> depth;
  std::optional<double> convergence;
  QString depthText;
  QString convergenceText;
};

/// Everything the editor holds for a save.
struct ConfigDraft {
  std::map<std::string, QString, std::less<>> numbers;               // kNumberFields → text
  std::map<std::string, bool, std::less<>> flags;                    // kFlagFields
  std::map<std::string, std::optional<QString>, std::less<>> names;  // kNameFields
  std::int64_t openTrackPort = 4242;
  bool autoLaunch = false;
  std::vector<UserSettingDraft> userSettings;

  /// What a loaded configuration shows.
  static ConfigDraft fromConfig(const VrTo3dConfig& config);
};

/// The configuration a save merges: an empty or non-integer whole-number text is none (the
/// file keeps its value); a real text that is no number fails; framepack_offset is none, so
/// the file keeps its value.
GameModeResult<VrTo3dConfig> configFromDraft(const ConfigDraft& draft);

/// A key's or a kind's label in the dropdowns and subtitles.
using NameLabel = std::function<QString(const QString&)>;

/// "Load: NUMPAD1 • Type: Switch"; `none` when no part is set. The labels come localised; the
/// names' labels are the plain ones unless given.
QString userSettingSubtitle(const UserSettingDraft& entry, const QString& loadLabel,
                            const QString& storeLabel, const QString& typeLabel,
                            const QString& none, const NameLabel& keyLabel = {},
                            const NameLabel& kindLabel = {});

/// "Glasses (3840x1080) (Index:2)".
QString displayCardText(const QString& friendlyName, int width, int height,
                        const QString& indexText);

/// "hold" → "Hold".
QString capitalized(const QString& name);

}  // namespace app::features::game_mode
