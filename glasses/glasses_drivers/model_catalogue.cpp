#include "glasses/glasses_drivers/model_catalogue.h"

#include <array>
#include <utility>

#include "shared/common_kox/json/debug_text.h"

namespace glasses_drivers {
namespace {

struct RayneoEntry {
  std::string_view variant;
  std::string_view display;
};

constexpr std::array<RayneoEntry, 15> kRayneo = {{
    {"Rayneo", "RayNeo"},
    {"RayneoAir1s", "RayNeo Air 1s"},
    {"RayneoAirPlus", "RayNeo Air Plus"},
    {"RayneoAries1p8", "RayNeo Aries 1.8"},
    {"RayneoAriesLX", "RayNeo Aries LX"},
    {"RayneoAir2", "RayNeo Air 2"},
    {"RayneoAir2s", "RayNeo Air 2s"},
    {"RayneoAir3sPro", "RayNeo Air 3s Pro"},
    {"RayneoAir3s", "RayNeo Air 3s"},
    {"RayneoAir3", "RayNeo Air 3"},
    {"RayneoAir3Pro", "RayNeo Air 3 Pro"},
    {"RayneoAir4", "RayNeo Air 4"},
    {"RayneoAir4Pro", "RayNeo Air 4 Pro"},
    {"RayneoGT", "RayNeo GT"},
    {"RayneoGTMAX", "RayNeo GT MAX"},
}};

// Model codes of byte 21 of the RayNeo device-information report.
constexpr std::array<std::pair<std::uint8_t, RayneoModel>, 16> kRayneoCodes = {{
    {0x21, RayneoModel::RayneoAir1s},
    {0x22, RayneoModel::RayneoAirPlus},
    {0x23, RayneoModel::RayneoAirPlus},
    {0x24, RayneoModel::RayneoAries1p8},
    {0x29, RayneoModel::RayneoAriesLX},
    {0x30, RayneoModel::RayneoAir2},
    {0x31, RayneoModel::RayneoAir2s},
    {0x34, RayneoModel::RayneoAir3sPro},
    {0x35, RayneoModel::RayneoAir3s},
    {0x36, RayneoModel::RayneoAir3},
    {0x37, RayneoModel::RayneoAir3Pro},
    {0x38, RayneoModel::RayneoAir3sPro},
    {0x39, RayneoModel::RayneoAir4},
    {0x3A, RayneoModel::RayneoAir4Pro},
    {0x40, RayneoModel::RayneoGT},
    {0x41, RayneoModel::RayneoGTMAX},
}};

constexpr std::array<std::string_view, 6> kXrealVariants = {"Air",       "Air2",   "Air2Pro",
                                                            "Air2Ultra", "XbxA01", "XbxA01Plus"};

// Indexed like VitureModel.
constexpr std::array<float, 10> kViturePitch = {6.0f,  6.0f,  3.0f, 3.0f,  -8.5f,
                                                -8.5f, -8.5f, 0.0f, -8.5f, -8.5f};

template <class E>
std::size_t index_of(E e) {
  return static_cast<std::size_t>(e);
}

}  // namespace

std::string_view model_name(XrealModel model) { return ar_driver_utils::display_name(model); }
std::string_view model_name(XrealOneModel model) { return ar_driver_utils::display_name(model); }
std::string_view model_name(InairModel model) { return ar_driver_utils::display_name(model); }
std::string_view model_name(RayneoModel model) { return kRayneo.at(index_of(model)).display; }

std::string_view model_name(RokidModel model) {
  switch (model) {
    case RokidModel::Air:
      return "Rokid Air";
    case RokidModel::Max:
      return "Rokid Max";
    case RokidModel::Unknown:
      return "Rokid";
  }
  return "Rokid";
}

std::string_view model_name(std::optional<VitureModel> model) {
  return model ? ar_driver_utils::display_name(*model) : std::string_view("Viture");
}

std::string_view variant_name(XrealModel model) { return kXrealVariants.at(index_of(model)); }
std::string_view variant_name(RayneoModel model) { return kRayneo.at(index_of(model)).variant; }
std::string_view variant_name(InairModel model) {
  return model == InairModel::InairPro ? "InairPro" : "Inair2Pro";
}
std::string_view variant_name(XrealAirEndpoint endpoint) {
  return endpoint == XrealAirEndpoint::Imu ? "Imu" : "Mcu";
}

std::string printed_name(const ar_driver_utils::ArDeviceType& kind) {
  return common_kox::json::debug_text(kind);
}

std::optional<RayneoModel> rayneo_model_from_code(std::uint8_t code) {
  for (const auto& [c, model] : kRayneoCodes) {
    if (c == code) return model;
  }
  return std::nullopt;
}

std::optional<float> pitch_adjustment(XrealOneModel model) {
  if (model == XrealOneModel::OnePro) return -35.0f;
  return std::nullopt;
}

std::optional<float> pitch_adjustment(RayneoModel model) {
  return model == RayneoModel::RayneoGTMAX ? 50.0f : 15.0f;
}

std::optional<float> pitch_adjustment(std::optional<VitureModel> model) {
  if (!model) return std::nullopt;
  return kViturePitch.at(index_of(*model));
}

std::optional<std::int32_t> xreal_one_setting_max(ar_driver_utils::GlassSettingKind kind) {
  using ar_driver_utils::GlassSettingKind;
  if (kind == GlassSettingKind::Brightness) return 10;
  if (kind == GlassSettingKind::ElectrochromicFilm) return 2;
  return std::nullopt;
}

}  // namespace glasses_drivers
