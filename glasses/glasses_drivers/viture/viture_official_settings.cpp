// The SDK driver's settings: which the glasses take, their limits, writing and reading them.
// Nothing is cached; every call asks the SDK.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "glasses/glasses_drivers/viture/viture_official.h"

namespace glasses_drivers::viture {
namespace {

using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
namespace setting = ar_driver_utils::glass_setting;
namespace sig = sdk_sig;

struct ModeCodes {
  DisplayMode mode;
  std::optional<std::int32_t> bypass;  // xr_device_provider_{get,set}_display_mode
  std::optional<std::int32_t> native;  // xr_device_provider_native_{get,set}_display_mode
};

constexpr std::array<ModeCodes, 7> kModeCodes = {{
    {DisplayMode::Normal, 0x31, 0x31},
    {DisplayMode::NormalHighRefreshRate, 0x34, 0x33},
    {DisplayMode::Stereo, 0x32, 0x3A},
    {DisplayMode::StereoHighRefreshRate, 0x45, 0x3C},
    {DisplayMode::HalfSBS, std::nullopt, std::nullopt},
    {DisplayMode::UltraWide, std::nullopt, 0x40},
    {DisplayMode::UltraWideHighRefreshRate, std::nullopt, 0x42},
}};

// Gen2 film levels are eighths of the SDK's 0..1 level; the others are off or on.
constexpr float kGen2FilmSteps = 8.0f;

std::optional<std::int32_t> code_of(DisplayMode mode, bool native) {
  for (const auto& c : kModeCodes) {
    if (c.mode == mode) return native ? c.native : c.bypass;
  }
  return std::nullopt;
}

std::optional<DisplayMode> mode_of(std::int32_t code, bool native) {
  for (const auto& c : kModeCodes) {
    if ((native ? c.native : c.bypass) == code) return c.mode;
  }
  return std::nullopt;
}

DriverError not_supported() { return driver_error::NotSupported{}; }

DriverError unknown_value(std::string_view what, std::int32_t value) {
  return driver_error::OtherString{fmt::format("{}{}", what, value)};
}

DriverError missing() { return driver_error::Other{std::string(kMissingFunction)}; }

DriverResult<void> status_of(const tl::expected<std::int32_t, DriverError>& status) {
  if (!status) return tl::unexpected(status.error());
  if (*status != 0) return tl::unexpected(sdk_error(*status));
  return {};
}

bool has_volume(std::optional<VitureModel> model) {
  return model && *model != VitureModel::OneLite;
}

}  // namespace

bool VitureOfficialDriver::native_mode() const {
  auto mode = sdk_.call<sig::Handle>(SdkFn::xr_device_provider_native_get_mode, provider_);
  return mode && *mode == 1;
}

std::vector<GlassSettingKind> VitureOfficialDriver::supported_settings() const {
  std::vector<GlassSettingKind> kinds;
  if (model_ != VitureModel::OneLite) kinds.push_back(GlassSettingKind::Brightness);
  if (has_volume(model_)) kinds.push_back(GlassSettingKind::Volume);
  kinds.push_back(GlassSettingKind::ElectrochromicFilm);
  if (device_type_ == static_cast<std::uint32_t>(SdkDeviceType::Gen2) && native_mode()) {
    kinds.insert(kinds.end(),
                 {GlassSettingKind::NativeDofMode, GlassSettingKind::NativeDisplayMode,
                  GlassSettingKind::NativeDisplaySize, GlassSettingKind::NativeDisplayDistance});
  } else {
    kinds.push_back(GlassSettingKind::DisplayMode);
  }
  return kinds;
}

std::optional<std::int32_t> VitureOfficialDriver::setting_max_value(GlassSettingKind kind) const {
  const bool gen2 = device_type_ == static_cast<std::uint32_t>(SdkDeviceType::Gen2);
  switch (kind) {
    case GlassSettingKind::Brightness:
      if (model_ == VitureModel::OneLite) return std::nullopt;
      return model_ == VitureModel::One ? 6 : 8;
    case GlassSettingKind::Volume:
      if (!has_volume(model_)) return std::nullopt;
      switch (*model_) {
        case VitureModel::One:
          return 7;
        case VitureModel::Pro2:
        case VitureModel::Beast:
        case VitureModel::BeastPhantom:
          return 15;
        default:
          return 8;
      }
    case GlassSettingKind::ElectrochromicFilm:
      return gen2 ? 8 : 1;
    case GlassSettingKind::NativeDisplayDistance:
      if (gen2 && native_mode()) return 10;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

DriverResult<void> VitureOfficialDriver::apply(const GlassSetting& s) {
  const bool gen2 = device_type_ == static_cast<std::uint32_t>(SdkDeviceType::Gen2);
  return std::visit(
      [&](const auto& v) -> DriverResult<void> {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, setting::Brightness>) {
          return status_of(sdk_.call<sig::HandleU8>(SdkFn::xr_device_provider_set_brightness_level,
                                                    provider_, v.level));
        } else if constexpr (std::is_same_v<V, setting::Volume>) {
          return status_of(sdk_.call<sig::HandleU8>(SdkFn::xr_device_provider_set_volume_level,
                                                    provider_, v.level));
        } else if constexpr (std::is_same_v<V, setting::DisplayMode>) {
          auto code = code_of(v.mode, false);
          if (!code) return tl::unexpected(not_supported());
          return status_of(sdk_.call<sig::HandleI32>(SdkFn::xr_device_provider_set_display_mode,
                                                     provider_, *code));
        } else if constexpr (std::is_same_v<V, setting::ElectrochromicFilm>) {
          // The same scale `read_setting` reads back with.
          const float level =
              gen2 ? static_cast<float>(v.level) / kGen2FilmSteps : static_cast<float>(v.level);
          return status_of(
              sdk_.call<sig::SetFilm>(SdkFn::xr_device_provider_set_film_mode, provider_, level));
        } else if constexpr (std::is_same_v<V, setting::NativeDofMode>) {
          return status_of(sdk_.call<sig::HandleU8>(SdkFn::xr_device_provider_native_set_dof,
                                                    provider_, static_cast<std::uint8_t>(v.mode)));
        } else if constexpr (std::is_same_v<V, setting::NativeDisplaySize>) {
          return status_of(
              sdk_.call<sig::HandleU8>(SdkFn::xr_device_provider_native_set_display_size, provider_,
                                       static_cast<std::uint8_t>(v.size)));
        } else if constexpr (std::is_same_v<V, setting::NativeDisplayMode>) {
          auto code = code_of(v.mode, true);
          if (!code) return tl::unexpected(not_supported());
          return status_of(sdk_.call<sig::HandleI32>(
              SdkFn::xr_device_provider_native_set_display_mode, provider_, *code));
        } else {
          static_assert(std::is_same_v<V, setting::NativeDisplayDistance>);
          return status_of(sdk_.call<sig::HandleU8>(
              SdkFn::xr_device_provider_native_set_display_distance, provider_, v.level));
        }
      },
      static_cast<const GlassSetting::variant&>(s));
}

DriverResult<GlassSetting> VitureOfficialDriver::read(GlassSettingKind kind) {
  const auto supported = supported_settings();
  if (std::find(supported.begin(), supported.end(), kind) == supported.end()) {
    return tl::unexpected(not_supported());
  }
  const auto level = [&](SdkFn fn) -> DriverResult<std::int32_t> {
    auto value = sdk_.call<sig::Handle>(fn, provider_);
    if (!value) return tl::unexpected(missing());
    if (*value < 0) return tl::unexpected(sdk_error(*value));
    return *value;
  };
  const auto byte = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  switch (kind) {
    case GlassSettingKind::Brightness:
      return level(SdkFn::xr_device_provider_get_brightness_level).map([&](std::int32_t v) {
        return GlassSetting(setting::Brightness{byte(v)});
      });
    case GlassSettingKind::Volume:
      return level(SdkFn::xr_device_provider_get_volume_level).map([&](std::int32_t v) {
        return GlassSetting(setting::Volume{byte(v)});
      });
    case GlassSettingKind::NativeDisplayDistance:
      return level(SdkFn::xr_device_provider_native_get_display_distance).map([&](std::int32_t v) {
        return GlassSetting(setting::NativeDisplayDistance{byte(v)});
      });
    case GlassSettingKind::DisplayMode:
    case GlassSettingKind::NativeDisplayMode: {
      const bool native = kind == GlassSettingKind::NativeDisplayMode;
      auto code = level(native ? SdkFn::xr_device_provider_native_get_display_mode
                               : SdkFn::xr_device_provider_get_display_mode);
      if (!code) return tl::unexpected(code.error());
      auto mode = mode_of(*code, native);
      if (!mode) {
        return tl::unexpected(unknown_value(
            native ? "Unknown native display mode: " : "Unknown bypass display mode: ", *code));
      }
      return native ? GlassSetting(setting::NativeDisplayMode{*mode})
                    : GlassSetting(setting::DisplayMode{*mode});
    }
    case GlassSettingKind::NativeDofMode: {
      auto dof = level(SdkFn::xr_device_provider_native_get_dof);
      if (!dof) return tl::unexpected(dof.error());
      if (*dof > 2) return tl::unexpected(unknown_value("Unknown native DOF mode: ", *dof));
      return GlassSetting(
          setting::NativeDofMode{static_cast<ar_driver_utils::NativeDofMode>(*dof)});
    }
    case GlassSettingKind::NativeDisplaySize: {
      auto size = level(SdkFn::xr_device_provider_native_get_display_size);
      if (!size) return tl::unexpected(size.error());
      if (*size > 4) return tl::unexpected(unknown_value("Unknown native display size: ", *size));
      return GlassSetting(
          setting::NativeDisplaySize{static_cast<ar_driver_utils::NativeDisplaySize>(*size)});
    }
    case GlassSettingKind::ElectrochromicFilm: {
      float film = 0.0f;
      auto status =
          sdk_.call<sig::GetFilm>(SdkFn::xr_device_provider_get_film_mode, provider_, &film);
      if (auto ok = status_of(status); !ok) return tl::unexpected(ok.error());
      if (device_type_ != static_cast<std::uint32_t>(SdkDeviceType::Gen2)) {
        return GlassSetting(
            setting::ElectrochromicFilm{static_cast<std::uint8_t>(film > 0.0f ? 1 : 0)});
      }
      const float steps = std::round(film * kGen2FilmSteps);  // halves away from zero
      const float clamped = std::isnan(steps) ? 0.0f : std::clamp(steps, 0.0f, 255.0f);
      return GlassSetting(setting::ElectrochromicFilm{
          std::min<std::uint8_t>(static_cast<std::uint8_t>(clamped), 8)});
    }
  }
  return tl::unexpected(not_supported());
}

HidFuture<DriverResult<void>> VitureOfficialDriver::apply_setting(const GlassSetting& s) {
  return ready(apply(s));
}

HidFuture<DriverResult<GlassSetting>> VitureOfficialDriver::read_setting(GlassSettingKind kind) {
  return ready(read(kind));
}

}  // namespace glasses_drivers::viture
