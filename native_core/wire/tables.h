#pragma once
// The bridge's own declaration of every bridged enum (the variant names by wire index) and the
// member order of the shared records that declare no JSON form. These numberings are the only
// valid ones on the wire; where they differ from a variant's JSON order (ArDeviceType), the codec
// matches by name.

#include <array>
#include <string_view>
#include <tuple>

#include "native_core/api/models/ar_device.h"
#include "native_core/api/models/service_records.h"
#include "native_core/api/models/usb_device.h"
#include "native_core/wire/codec.h"
#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/events.h"
#include "shared/ar_driver_utils/glass_settings.h"
#include "shared/ar_driver_utils/glasses_config.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/common_kox/data/fps.h"
#include "shared/common_kox/data/hotkey_action.h"
#include "shared/common_kox/data/immersive_asset.h"
#include "shared/common_kox/data/rendering_window.h"
#include "shared/common_kox/data/resolution.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"

namespace native_core::wire {

using SV = std::string_view;

// ---- enums without data ----

template <>
struct WireEnum<common_kox::data::Fps> {
  static constexpr SV name = "Fps";
  static constexpr std::array<SV, 5> variants = {"F30", "F60", "F75", "F90", "F120"};
};

template <>
struct WireEnum<common_kox::data::Resolution> {
  static constexpr SV name = "Resolution";
  static constexpr std::array<SV, 7> variants = {"R480p",  "R720p",  "R1080p",  "R1440p",
                                                 "R2160p", "R4320p", "Captured"};
};

template <>
struct WireEnum<common_kox::data::HotKeyAction> {
  static constexpr SV name = "HotKeyAction";
  static constexpr std::array<SV, 6> variants = {"BackToRiRidid", "BringOrvelXrToMousePosition",
                                                 "ManageApps",    "MoveAllAppsToFocusedDisplay",
                                                 "Recenter",      "TogglePause3dof"};
};

template <>
struct WireEnum<ar_driver_utils::DisplayMode> {
  static constexpr SV name = "DisplayMode";
  static constexpr std::array<SV, 7> variants = {
      "Normal",    "NormalHighRefreshRate",   "Stereo", "StereoHighRefreshRate", "HalfSBS",
      "UltraWide", "UltraWideHighRefreshRate"};
};

template <>
struct WireEnum<ar_driver_utils::NativeDofMode> {
  static constexpr SV name = "NativeDofMode";
  static constexpr std::array<SV, 3> variants = {"None", "ThreeDof", "SmoothFollow"};
};

template <>
struct WireEnum<ar_driver_utils::NativeDisplaySize> {
  static constexpr SV name = "NativeDisplaySize";
  static constexpr std::array<SV, 5> variants = {"Small", "Medium", "Large", "Extra", "Ultra"};
};

/// Note 5 and 6: the other way round from `GlassSetting`.
template <>
struct WireEnum<ar_driver_utils::GlassSettingKind> {
  static constexpr SV name = "GlassSettingKind";
  static constexpr std::array<SV, 8> variants = {"Brightness",        "Volume",
                                                 "DisplayMode",       "ElectrochromicFilm",
                                                 "NativeDofMode",     "NativeDisplayMode",
                                                 "NativeDisplaySize", "NativeDisplayDistance"};
};

// ---- enums with data ----

/// Viture and VitureBle come before RayNeo and InAir on the wire, unlike the JSON order.
template <>
struct WireEnum<ar_driver_utils::ArDeviceType> {
  static constexpr SV name = "ArDeviceType";
  static constexpr std::array<SV, 11> variants = {"Virtual", "Xreal",  "XrealOne",  "Rokid",
                                                  "Nreal",   "Viture", "VitureBle", "RayNeo",
                                                  "InAir",   "OpenXR", "Remote"};
};

template <>
struct WireEnum<common_kox::data::RenderingWindowType> {
  static constexpr SV name = "RenderingWindowType";
  static constexpr std::array<SV, 3> variants = {"Display", "PickedTarget", "WebApp"};
};

template <>
struct WireEnum<ar_driver_utils::ImuFilterType> {
  static constexpr SV name = "ImuFilterType";
  static constexpr std::array<SV, 4> variants = {"Plain", "Madgwick", "Mahony", "FusionAhrs"};
};

template <>
struct WireEnum<ar_driver_utils::GlassSetting> {
  static constexpr SV name = "GlassSetting";
  static constexpr std::array<SV, 8> variants = {"Brightness",        "Volume",
                                                 "DisplayMode",       "ElectrochromicFilm",
                                                 "NativeDofMode",     "NativeDisplaySize",
                                                 "NativeDisplayMode", "NativeDisplayDistance"};
};

template <>
struct WireEnum<ar_driver_utils::FusionCommand> {
  static constexpr SV name = "FusionCommand";
  static constexpr std::array<SV, 10> variants = {
      "StartCalibration", "StopCalibration",  "ResetCalibration", "Shutdown",
      "Recenter",         "ResetPose",        "SetImuFilter",     "QuerySupportedGlassSettings",
      "ReadGlassSetting", "ApplyGlassSetting"};
};

template <>
struct WireEnum<ar_driver_utils::FusionEvent> {
  static constexpr SV name = "FusionEvent";
  static constexpr std::array<SV, 11> variants = {"CalibrationProgress",
                                                  "CalibrationStarted",
                                                  "Calibrated",
                                                  "GlassConnected",
                                                  "GlassDisconnected",
                                                  "UpdateImu",
                                                  "VitureStatReport",
                                                  "Error",
                                                  "SupportedGlassSettings",
                                                  "GlassSetting",
                                                  "GlassSettingReadFailed"};
};

template <>
struct WireEnum<ipc_messages::ServerMessage> {
  static constexpr SV name = "ServerMessage";
  static constexpr std::array<SV, 19> variants = {"Ping",
                                                  "Pong",
                                                  "Exit",
                                                  "MoveMouseToRiRidid",
                                                  "Activate",
                                                  "Deactivate",
                                                  "ShowPopup",
                                                  "StartCalibration",
                                                  "GlassesCommand",
                                                  "HotKeyAction",
                                                  "CameraMoveInput",
                                                  "ZoomOutCamera",
                                                  "SyncDisplayPositions",
                                                  "UpdateGlassesSettings",
                                                  "SyncGlassesSettings",
                                                  "ResetGlassesSettings",
                                                  "KeyboardInput",
                                                  "SetBasicModeCurvature",
                                                  "SetBasicModeGap"};
};

template <>
struct WireEnum<ipc_messages::ClientMessage> {
  static constexpr SV name = "ClientMessage";
  static constexpr std::array<SV, 13> variants = {"Ping",
                                                  "Pong",
                                                  "Connected",
                                                  "Disconnected",
                                                  "AddDisplay",
                                                  "RemoveAllDisplays",
                                                  "RemoveDisplay",
                                                  "CopyDisplay",
                                                  "BringAppToCurrentDisplay",
                                                  "CalibrationStarted",
                                                  "CalibrationComplete",
                                                  "GlassesFusionEvent",
                                                  "GlassesSettingsChanged"};
};

// ---- records that live elsewhere and declare no JSON form ----

template <>
struct WireLayout<common_kox::data::DisplayFinder> {
  using S = common_kox::data::DisplayFinder;
  static constexpr auto members = std::tuple(&S::id, &S::name);
};

/// The virtual pad's report, in the controller's own report order.
template <>
struct WireLayout<platform::Xbox360Report> {
  using S = platform::Xbox360Report;
  static constexpr auto members =
      std::tuple(&S::buttons, &S::left_trigger, &S::right_trigger, &S::thumb_lx, &S::thumb_ly,
                 &S::thumb_rx, &S::thumb_ry);
};

/// The windowing layer's monitor: height before width on the wire.
template <>
struct WireLayout<common_kox::data::MonitorLookupKey> {
  using S = common_kox::data::MonitorLookupKey;
  static constexpr auto members =
      std::tuple(&S::name, &S::physical_height, &S::physical_width, &S::physical_position,
                 &S::refresh_rate_millihertz, &S::scale_factor);
};

/// The argument of `set_display_positions`: display id → (device name, new top-left corner).
using DisplayPositionMap =
    std::map<std::uint32_t, std::pair<std::string, std::pair<std::int32_t, std::int32_t>>>;

}  // namespace native_core::wire
