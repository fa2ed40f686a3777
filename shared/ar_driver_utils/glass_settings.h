#pragma once
// The native settings of a pair of glasses: brightness, volume, display mode, electrochromic
// dimming and the glasses' own tracking and screen modes.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "shared/common_kox/json/schema.h"

namespace ar_driver_utils {

/// A native setting without its value. Its 5th and 6th variants are in the other order than in
/// `GlassSetting`: the two are matched by name, never by index.
enum class GlassSettingKind {
  Brightness,
  Volume,
  DisplayMode,
  ElectrochromicFilm,
  NativeDofMode,
  NativeDisplayMode,
  NativeDisplaySize,
  NativeDisplayDistance,
};
constexpr std::array<std::string_view, 8> json_names(GlassSettingKind) {
  return {"Brightness",        "Volume",
          "DisplayMode",       "ElectrochromicFilm",
          "NativeDofMode",     "NativeDisplayMode",
          "NativeDisplaySize", "NativeDisplayDistance"};
}

/// Display mode of the glasses.
enum class DisplayMode {
  Normal,
  NormalHighRefreshRate,
  Stereo,
  StereoHighRefreshRate,
  HalfSBS,
  UltraWide,
  UltraWideHighRefreshRate,
};
constexpr std::array<std::string_view, 7> json_names(DisplayMode) {
  return {"Normal",    "NormalHighRefreshRate",   "Stereo", "StereoHighRefreshRate", "HalfSBS",
          "UltraWide", "UltraWideHighRefreshRate"};
}

/// The glasses' own tracking mode.
enum class NativeDofMode { None, ThreeDof, SmoothFollow };
constexpr std::array<std::string_view, 3> json_names(NativeDofMode) {
  return {"None", "ThreeDof", "SmoothFollow"};
}

/// Size of the glasses' own virtual screen.
enum class NativeDisplaySize { Small, Medium, Large, Extra, Ultra };
constexpr std::array<std::string_view, 5> json_names(NativeDisplaySize) {
  return {"Small", "Medium", "Large", "Extra", "Ultra"};
}

namespace glass_setting {
// Levels are the device's own; the drivers refuse those out of its range.
ORVELXR_JSON_NEWTYPE_VARIANT(Brightness, std::uint8_t, level)
ORVELXR_JSON_NEWTYPE_VARIANT(Volume, std::uint8_t, level)
ORVELXR_JSON_NEWTYPE_VARIANT(DisplayMode, ar_driver_utils::DisplayMode, mode)
ORVELXR_JSON_NEWTYPE_VARIANT(ElectrochromicFilm, std::uint8_t, level)
ORVELXR_JSON_NEWTYPE_VARIANT(NativeDofMode, ar_driver_utils::NativeDofMode, mode)
ORVELXR_JSON_NEWTYPE_VARIANT(NativeDisplaySize, ar_driver_utils::NativeDisplaySize, size)
ORVELXR_JSON_NEWTYPE_VARIANT(NativeDisplayMode, ar_driver_utils::DisplayMode, mode)
ORVELXR_JSON_NEWTYPE_VARIANT(NativeDisplayDistance, std::uint8_t, level)
}  // namespace glass_setting

/// A native setting with its value; variants in their declaration order.
struct GlassSetting
    : common_kox::json::VariantEnum<glass_setting::Brightness, glass_setting::Volume,
                                    glass_setting::DisplayMode, glass_setting::ElectrochromicFilm,
                                    glass_setting::NativeDofMode, glass_setting::NativeDisplaySize,
                                    glass_setting::NativeDisplayMode,
                                    glass_setting::NativeDisplayDistance> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "GlassSetting";
};

/// The kind of a setting, found by the variant's name.
GlassSettingKind kind_of(const GlassSetting& setting);

}  // namespace ar_driver_utils
