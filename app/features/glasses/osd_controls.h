#pragma once
// The controls of the glasses' hardware settings: one per supported kind in the fixed kind
// order, a slider or a switch for a level by its reported maximum, a drop-down for a mode.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "shared/ar_driver_utils/glass_settings.h"

namespace app::features::glasses {

using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;

/// The supported kinds with their maximum level as the glasses report it, in report order.
using SupportedLevels = std::vector<std::pair<GlassSettingKind, std::optional<std::int32_t>>>;

enum class OsdControlType { slider, toggle, dropdown };

struct OsdControl {
  GlassSettingKind kind{};
  OsdControlType type = OsdControlType::slider;
  /// Slider: the top position and the step count (one step per level).
  double max = 255.0;
  int divisions = 255;
  /// Slider position or switch state (0 or 1) or the index of the shown drop-down entry.
  double value = 0.0;
  /// Drop-down entries: the localisation keys of the values, in value order.
  std::vector<const char*> options;
  bool operator==(const OsdControl&) const = default;
};

/// Fills `levels` from a report: emptied, then each pair in order, a kind listed twice keeping
/// its later maximum at its first place.
void setSupportedLevels(
    SupportedLevels& levels,
    const std::vector<std::pair<GlassSettingKind, std::optional<std::int32_t>>>& reported);

/// The control of `kind` given the supported levels and the last known values.
OsdControl controlFor(GlassSettingKind kind, const SupportedLevels& levels,
                      const std::map<GlassSettingKind, GlassSetting>& values);

/// The controls for the supported kinds, in the fixed kind order.
std::vector<OsdControl> controlsFor(const SupportedLevels& levels,
                                    const std::map<GlassSettingKind, GlassSetting>& values);

/// The setting a level control makes for a level kind; none for a mode kind.
std::optional<GlassSetting> settingForLevel(GlassSettingKind kind, int level);
/// The setting a drop-down makes from its entry index; none for a level kind or a bad index.
std::optional<GlassSetting> settingForChoice(GlassSettingKind kind, int index);

/// The localisation key of the kind's label.
const char* labelKey(GlassSettingKind kind);

}  // namespace app::features::glasses
