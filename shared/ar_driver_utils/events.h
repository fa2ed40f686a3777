#pragma once
// What the glasses bridge is told (`FusionCommand`) and what it tells (`FusionEvent`), and the
// camera and glasses settings that the UI and the renderer exchange.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/ar_driver_utils/glass_settings.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/json/schema.h"

namespace ar_driver_utils {

namespace fusion_command {
ORVELXR_JSON_UNIT_VARIANT(StartCalibration)
ORVELXR_JSON_UNIT_VARIANT(StopCalibration)
ORVELXR_JSON_UNIT_VARIANT(ResetCalibration)
/// Ends the bridge thread; sent by the renderer itself only.
ORVELXR_JSON_UNIT_VARIANT(Shutdown)
ORVELXR_JSON_UNIT_VARIANT(Recenter)
/// Resets the tracked pose; the seven numbers go unchanged to the driver's pose reset. Sent by
/// the renderer itself only.
struct ResetPose {
  std::optional<std::array<float, 7>> pose;
  static auto json_variant() { return common_kox::json::newtype("ResetPose", &ResetPose::pose); }
  bool operator==(const ResetPose&) const = default;
};
ORVELXR_JSON_NEWTYPE_VARIANT(SetImuFilter, ImuFilterType, filter)
/// Answered with `SupportedGlassSettings`.
ORVELXR_JSON_UNIT_VARIANT(QuerySupportedGlassSettings)
/// Answered with `GlassSetting` or `GlassSettingReadFailed`.
ORVELXR_JSON_NEWTYPE_VARIANT(ReadGlassSetting, GlassSettingKind, kind)
ORVELXR_JSON_NEWTYPE_VARIANT(ApplyGlassSetting, GlassSetting, setting)
}  // namespace fusion_command

/// A command for the glasses bridge thread.
struct FusionCommand
    : common_kox::json::VariantEnum<
          fusion_command::StartCalibration, fusion_command::StopCalibration,
          fusion_command::ResetCalibration, fusion_command::Shutdown, fusion_command::Recenter,
          fusion_command::ResetPose, fusion_command::SetImuFilter,
          fusion_command::QuerySupportedGlassSettings, fusion_command::ReadGlassSetting,
          fusion_command::ApplyGlassSetting> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "FusionCommand";
};

namespace fusion_event {
/// Share of the calibration done, 0.0 to 1.0.
ORVELXR_JSON_NEWTYPE_VARIANT(CalibrationProgress, float, progress)
ORVELXR_JSON_NEWTYPE_VARIANT(CalibrationStarted, bool, running)
ORVELXR_JSON_NEWTYPE_VARIANT(Calibrated, bool, calibrated)
ORVELXR_JSON_NEWTYPE_VARIANT(GlassConnected, std::string, name)
ORVELXR_JSON_NEWTYPE_VARIANT(GlassDisconnected, std::string, name)
/// The fused head orientation (a quaternion, in the bridge's component order) and the head
/// position where the glasses track one.
struct UpdateImu {
  std::array<float, 4> orientation{};
  std::optional<std::array<float, 3>> position;
  static auto json_variant() {
    return common_kox::json::tuple_variant("UpdateImu", &UpdateImu::orientation,
                                           &UpdateImu::position);
  }
  bool operator==(const UpdateImu&) const = default;
};
/// Outcome of the VITURE SDK's statistics report, with a detail text.
struct VitureStatReport {
  bool success = false;
  std::optional<std::string> detail;
  static auto json_variant() {
    return common_kox::json::tuple_variant("VitureStatReport", &VitureStatReport::success,
                                           &VitureStatReport::detail);
  }
  bool operator==(const VitureStatReport&) const = default;
};
/// An error text for the user.
ORVELXR_JSON_NEWTYPE_VARIANT(Error, std::string, text)
/// The settings the glasses offer, each with its highest level where the device states one.
using SupportedSetting = std::pair<GlassSettingKind, std::optional<std::int32_t>>;
ORVELXR_JSON_NEWTYPE_VARIANT(SupportedGlassSettings, std::vector<SupportedSetting>, settings)
ORVELXR_JSON_NEWTYPE_VARIANT(GlassSetting, ar_driver_utils::GlassSetting, setting)
ORVELXR_JSON_NEWTYPE_VARIANT(GlassSettingReadFailed, GlassSettingKind, kind)
}  // namespace fusion_event

/// An event of the glasses bridge thread.
struct FusionEvent
    : common_kox::json::VariantEnum<
          fusion_event::CalibrationProgress, fusion_event::CalibrationStarted,
          fusion_event::Calibrated, fusion_event::GlassConnected, fusion_event::GlassDisconnected,
          fusion_event::UpdateImu, fusion_event::VitureStatReport, fusion_event::Error,
          fusion_event::SupportedGlassSettings, fusion_event::GlassSetting,
          fusion_event::GlassSettingReadFailed> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "FusionEvent";
};

/// The renderer's camera field of view and the connected glasses' tuning. From the UI, an
/// absent field leaves the renderer's value as it is; the renderer's report fills both.
struct GlassesSettingsUpdate {
  std::optional<float> camera_fov;
  std::optional<data::GlassStatePersistent> glass_state;

  static auto json_schema() {
    namespace json = common_kox::json;
    using S = GlassesSettingsUpdate;
    return json::record("GlassesSettingsUpdate", json::field("camera_fov", &S::camera_fov),
                        json::field("glass_state", &S::glass_state));
  }
  bool operator==(const GlassesSettingsUpdate&) const = default;
};

}  // namespace ar_driver_utils
