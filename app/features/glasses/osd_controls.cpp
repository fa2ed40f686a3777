#include "app/features/glasses/osd_controls.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace app::features::glasses {
namespace {

namespace gs = ar_driver_utils::glass_setting;
using ar_driver_utils::DisplayMode;
using ar_driver_utils::NativeDisplaySize;
using ar_driver_utils::NativeDofMode;

constexpr std::array<GlassSettingKind, 8> kKindOrder{
    GlassSettingKind::Brightness,        GlassSettingKind::Volume,
    GlassSettingKind::DisplayMode,       GlassSettingKind::ElectrochromicFilm,
    GlassSettingKind::NativeDofMode,     GlassSettingKind::NativeDisplayMode,
    GlassSettingKind::NativeDisplaySize, GlassSettingKind::NativeDisplayDistance};

const std::vector<const char*> kDisplayModeKeys{"glassesOsdModeNormal",
                                                "glassesOsdModeNormalHighRefresh",
                                                "glassesOsdModeStereo",
                                                "glassesOsdModeStereoHighRefresh",
                                                "glassesOsdModeHalfSbs",
                                                "glassesOsdModeUltraWide",
                                                "glassesOsdModeUltraWideHighRefresh"};
const std::vector<const char*> kDofKeys{"commonNone", "glassesOsdDof3Dof",
                                        "glassesOsdDofSmoothFollow"};
const std::vector<const char*> kSizeKeys{"glassesOsdSizeSmall", "glassesOsdSizeMedium",
                                         "glassesOsdSizeLarge", "glassesOsdSizeExtra",
                                         "glassesOsdSizeUltra"};

bool is_level(GlassSettingKind kind) {
  return kind == GlassSettingKind::Brightness || kind == GlassSettingKind::Volume ||
         kind == GlassSettingKind::ElectrochromicFilm ||
         kind == GlassSettingKind::NativeDisplayDistance;
}

std::optional<int> level_of(const GlassSetting& setting) {
  return std::visit(
      [](const auto& s) -> std::optional<int> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, gs::Brightness> || std::is_same_v<S, gs::Volume> ||
                      std::is_same_v<S, gs::ElectrochromicFilm> ||
                      std::is_same_v<S, gs::NativeDisplayDistance>) {
          return s.level;
        } else {
          return std::nullopt;
        }
      },
      static_cast<const GlassSetting::variant&>(setting));
}

// The index of the stored mode among the drop-down's values, else the default entry.
int choice_of(GlassSettingKind kind, const GlassSetting* setting) {
  if (setting != nullptr) {
    if (const auto* m = std::get_if<gs::DisplayMode>(setting);
        m && kind == GlassSettingKind::DisplayMode)
      return static_cast<int>(m->mode);
    if (const auto* m = std::get_if<gs::NativeDisplayMode>(setting);
        m && kind == GlassSettingKind::NativeDisplayMode)
      return static_cast<int>(m->mode);
    if (const auto* d = std::get_if<gs::NativeDofMode>(setting)) return static_cast<int>(d->mode);
    if (const auto* z = std::get_if<gs::NativeDisplaySize>(setting))
      return static_cast<int>(z->size);
  }
  return kind == GlassSettingKind::NativeDisplaySize ? static_cast<int>(NativeDisplaySize::Medium)
                                                     : 0;
}

}  // namespace

void setSupportedLevels(
    SupportedLevels& levels,
    const std::vector<std::pair<GlassSettingKind, std::optional<std::int32_t>>>& reported) {
  levels.clear();
  for (const auto& [kind, top] : reported) {
    const auto it = std::find_if(levels.begin(), levels.end(),
                                 [&](const auto& entry) { return entry.first == kind; });
    if (it != levels.end()) {
      it->second = top;
    } else {
      levels.emplace_back(kind, top);
    }
  }
}

OsdControl controlFor(GlassSettingKind kind, const SupportedLevels& levels,
                      const std::map<GlassSettingKind, GlassSetting>& values) {
  OsdControl control;
  control.kind = kind;
  const auto stored = values.find(kind);
  const GlassSetting* setting = stored != values.end() ? &stored->second : nullptr;
  if (!is_level(kind)) {
    control.type = OsdControlType::dropdown;
    control.options = kind == GlassSettingKind::NativeDofMode       ? kDofKeys
                      : kind == GlassSettingKind::NativeDisplaySize ? kSizeKeys
                                                                    : kDisplayModeKeys;
    control.value = choice_of(kind, setting);
    return control;
  }
  std::int32_t top = 255;
  const auto it = std::find_if(levels.begin(), levels.end(),
                               [&](const auto& entry) { return entry.first == kind; });
  if (it != levels.end() && it->second) top = *it->second;
  const double max = std::clamp(static_cast<double>(top), 1.0, 255.0);
  const int level = setting ? level_of(*setting).value_or(0) : 0;
  if (max > 1.0) {
    control.type = OsdControlType::slider;
    control.max = max;
    control.divisions = std::clamp(static_cast<int>(std::lround(max)), 1, 255);
    control.value = std::clamp(static_cast<double>(level), 0.0, max);
  } else {
    control.type = OsdControlType::toggle;
    control.max = 1.0;
    control.divisions = 1;
    control.value = level > 0 ? 1.0 : 0.0;
  }
  return control;
}

std::vector<OsdControl> controlsFor(const SupportedLevels& levels,
                                    const std::map<GlassSettingKind, GlassSetting>& values) {
  std::vector<OsdControl> out;
  for (const auto kind : kKindOrder) {
    const bool supported = std::any_of(levels.begin(), levels.end(),
                                       [&](const auto& entry) { return entry.first == kind; });
    if (supported) out.push_back(controlFor(kind, levels, values));
  }
  return out;
}

std::optional<GlassSetting> settingForLevel(GlassSettingKind kind, int level) {
  const auto l = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
  switch (kind) {
    case GlassSettingKind::Brightness:
      return GlassSetting{gs::Brightness{l}};
    case GlassSettingKind::Volume:
      return GlassSetting{gs::Volume{l}};
    case GlassSettingKind::ElectrochromicFilm:
      return GlassSetting{gs::ElectrochromicFilm{l}};
    case GlassSettingKind::NativeDisplayDistance:
      return GlassSetting{gs::NativeDisplayDistance{l}};
    default:
      return std::nullopt;
  }
}

std::optional<GlassSetting> settingForChoice(GlassSettingKind kind, int index) {
  switch (kind) {
    case GlassSettingKind::DisplayMode:
      if (index < 0 || index >= static_cast<int>(kDisplayModeKeys.size())) return std::nullopt;
      return GlassSetting{gs::DisplayMode{static_cast<DisplayMode>(index)}};
    case GlassSettingKind::NativeDisplayMode:
      if (index < 0 || index >= static_cast<int>(kDisplayModeKeys.size())) return std::nullopt;
      return GlassSetting{gs::NativeDisplayMode{static_cast<DisplayMode>(index)}};
    case GlassSettingKind::NativeDofMode:
      if (index < 0 || index >= static_cast<int>(kDofKeys.size())) return std::nullopt;
      return GlassSetting{gs::NativeDofMode{static_cast<NativeDofMode>(index)}};
    case GlassSettingKind::NativeDisplaySize:
      if (index < 0 || index >= static_cast<int>(kSizeKeys.size())) return std::nullopt;
      return GlassSetting{gs::NativeDisplaySize{static_cast<NativeDisplaySize>(index)}};
    default:
      return std::nullopt;
  }
}

const char* labelKey(GlassSettingKind kind) {
  switch (kind) {
    case GlassSettingKind::Brightness:
      return "glassesOsdBrightness";
    case GlassSettingKind::Volume:
      return "glassesOsdVolume";
    case GlassSettingKind::DisplayMode:
      return "glassesOsdDisplayMode";
    case GlassSettingKind::ElectrochromicFilm:
      return "glassesOsdElectrochromic";
    case GlassSettingKind::NativeDofMode:
      return "glassesOsdNativeDof";
    case GlassSettingKind::NativeDisplayMode:
      return "glassesOsdNativeDisplayMode";
    case GlassSettingKind::NativeDisplaySize:
      return "glassesOsdNativeDisplaySize";
    case GlassSettingKind::NativeDisplayDistance:
      return "glassesOsdNativeDisplayDistance";
  }
  return "glassesOsdBrightness";
}

}  // namespace app::features::glasses
