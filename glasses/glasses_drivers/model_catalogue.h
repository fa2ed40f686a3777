#pragma once
// Which glasses a driver drives: the models of each driver, their display names, setting limits
// and fixed pitch offsets, and the names log lines print. Fixed data. The XREAL, XREAL One,
// VITURE and INAIR models and their names are the shared ones of ar_driver_utils.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/glass_settings.h"
#include "shared/ar_driver_utils/usb_ids.h"

namespace glasses_drivers {

using ar_driver_utils::InairModel;
using ar_driver_utils::VitureModel;
using ar_driver_utils::XrealModel;
using ar_driver_utils::XrealOneModel;

/// RayNeo models; the value is the model index.
enum class RayneoModel : std::uint8_t {
  Rayneo,
  RayneoAir1s,
  RayneoAirPlus,
  RayneoAries1p8,
  RayneoAriesLX,
  RayneoAir2,
  RayneoAir2s,
  RayneoAir3sPro,
  RayneoAir3s,
  RayneoAir3,
  RayneoAir3Pro,
  RayneoAir4,
  RayneoAir4Pro,
  RayneoGT,
  RayneoGTMAX,
};

/// Rokid models; `Unknown` is a Rokid the driver cannot tell apart.
enum class RokidModel : std::uint8_t { Air, Max, Unknown };

/// The two HID interfaces of XREAL Air glasses.
enum class XrealAirEndpoint { Imu, Mcu };

inline constexpr std::string_view kNrealLightName = "Nreal Light";
inline constexpr std::string_view kRemoteName = "Remote";

// Display names: what `model_name` returns.
std::string_view model_name(XrealModel model);
std::string_view model_name(XrealOneModel model);
std::string_view model_name(RayneoModel model);
std::string_view model_name(RokidModel model);
std::string_view model_name(InairModel model);
/// "Viture" for a VITURE driver that found no model.
std::string_view model_name(std::optional<VitureModel> model);

// Variant names that log lines print for a model or endpoint.
std::string_view variant_name(XrealModel model);
std::string_view variant_name(RayneoModel model);
std::string_view variant_name(InairModel model);
std::string_view variant_name(XrealAirEndpoint endpoint);
/// `Xreal`, ..., and `Remote("0.0.0.0:4242")` for the remote kind.
std::string printed_name(const ar_driver_utils::ArDeviceType& kind);

/// The RayNeo model a device-information report's model code names; none for other codes.
std::optional<RayneoModel> rayneo_model_from_code(std::uint8_t code);

// Pitch adjustments, in degrees.
std::optional<float> pitch_adjustment(XrealOneModel model);
std::optional<float> pitch_adjustment(RayneoModel model);
std::optional<float> pitch_adjustment(std::optional<VitureModel> model);

/// XREAL One's setting limits: Brightness 10, ElectrochromicFilm 2, none for the others.
std::optional<std::int32_t> xreal_one_setting_max(ar_driver_utils::GlassSettingKind kind);

}  // namespace glasses_drivers
