#include "glasses/glasses_drivers/fusion_command_codec.h"

#include <type_traits>
#include <variant>

#include "glasses/glasses_drivers/wire.h"

namespace glasses_drivers {
namespace {

using namespace ar_driver_utils;
namespace cmd = ar_driver_utils::fusion_command;
namespace gs = ar_driver_utils::glass_setting;
using Bytes = std::vector<std::uint8_t>;

// The wire index of each kind. Kind 5 is NativeDisplayMode and 6 NativeDisplaySize, as the shared
// kind enum and the helper number them; the settings themselves have the two the other way round.
std::uint32_t kind_index(GlassSettingKind kind) {
  switch (kind) {
    case GlassSettingKind::Brightness:
      return 0;
    case GlassSettingKind::Volume:
      return 1;
    case GlassSettingKind::DisplayMode:
      return 2;
    case GlassSettingKind::ElectrochromicFilm:
      return 3;
    case GlassSettingKind::NativeDofMode:
      return 4;
    case GlassSettingKind::NativeDisplayMode:
      return 5;
    case GlassSettingKind::NativeDisplaySize:
      return 6;
    case GlassSettingKind::NativeDisplayDistance:
      return 7;
  }
  return 0;
}

std::uint32_t display_mode_index(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Normal:
      return 0;
    case DisplayMode::NormalHighRefreshRate:
      return 1;
    case DisplayMode::Stereo:
      return 2;
    case DisplayMode::StereoHighRefreshRate:
      return 3;
    case DisplayMode::HalfSBS:
      return 4;
    case DisplayMode::UltraWide:
      return 5;
    case DisplayMode::UltraWideHighRefreshRate:
      return 6;
  }
  return 0;
}

std::uint32_t dof_mode_index(NativeDofMode mode) {
  switch (mode) {
    case NativeDofMode::None:
      return 0;
    case NativeDofMode::ThreeDof:
      return 1;
    case NativeDofMode::SmoothFollow:
      return 2;
  }
  return 0;
}

std::uint32_t display_size_index(NativeDisplaySize size) {
  switch (size) {
    case NativeDisplaySize::Small:
      return 0;
    case NativeDisplaySize::Medium:
      return 1;
    case NativeDisplaySize::Large:
      return 2;
    case NativeDisplaySize::Extra:
      return 3;
    case NativeDisplaySize::Ultra:
      return 4;
  }
  return 0;
}

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

void write_glass_setting_kind(GlassSettingKind kind, Bytes& out) {
  wire::put_u32(out, kind_index(kind));
}

void write_display_mode(DisplayMode mode, Bytes& out) {
  wire::put_u32(out, display_mode_index(mode));
}

void write_native_dof_mode(NativeDofMode mode, Bytes& out) {
  wire::put_u32(out, dof_mode_index(mode));
}

void write_native_display_size(NativeDisplaySize size, Bytes& out) {
  wire::put_u32(out, display_size_index(size));
}

void write_glass_setting(const GlassSetting& setting, Bytes& out) {
  std::visit(Overload{
                 [&](const gs::Brightness& s) {
                   wire::put_u32(out, 0);
                   wire::put_u8(out, s.level);
                 },
                 [&](const gs::Volume& s) {
                   wire::put_u32(out, 1);
                   wire::put_u8(out, s.level);
                 },
                 [&](const gs::DisplayMode& s) {
                   wire::put_u32(out, 2);
                   write_display_mode(s.mode, out);
                 },
                 [&](const gs::ElectrochromicFilm& s) {
                   wire::put_u32(out, 3);
                   wire::put_u8(out, s.level);
                 },
                 [&](const gs::NativeDofMode& s) {
                   wire::put_u32(out, 4);
                   write_native_dof_mode(s.mode, out);
                 },
                 [&](const gs::NativeDisplaySize& s) {
                   wire::put_u32(out, 5);
                   write_native_display_size(s.size, out);
                 },
                 [&](const gs::NativeDisplayMode& s) {
                   wire::put_u32(out, 6);
                   write_display_mode(s.mode, out);
                 },
                 [&](const gs::NativeDisplayDistance& s) {
                   wire::put_u32(out, 7);
                   wire::put_u8(out, s.level);
                 },
             },
             static_cast<const GlassSetting::variant&>(setting));
}

void write_reset_pose(const cmd::ResetPose& reset, Bytes& out) {
  wire::put_u8(out, reset.pose ? 1 : 0);
  if (reset.pose) {
    for (float f : *reset.pose) wire::put_f32(out, f);
  }
}

void write_imu_filter(const ImuFilterType& filter, Bytes& out) {
  std::visit(Overload{
                 [&](const imu_filter::Plain&) { wire::put_u32(out, 0); },
                 [&](const imu_filter::Madgwick& f) {
                   wire::put_u32(out, 1);
                   wire::put_f64(out, f.beta);
                 },
                 [&](const imu_filter::Mahony& f) {
                   wire::put_u32(out, 2);
                   wire::put_f64(out, f.kp);
                   wire::put_f64(out, f.ki);
                 },
                 [&](const imu_filter::FusionAhrs& f) {
                   wire::put_u32(out, 3);
                   wire::put_f32(out, f.gain);
                   wire::put_f32(out, f.gyroscope_range);
                   wire::put_f32(out, f.acceleration_rejection);
                   wire::put_f32(out, f.magnetic_rejection);
                 },
             },
             static_cast<const ImuFilterType::variant&>(filter));
}

void write_fusion_command(const FusionCommand& command, Bytes& out) {
  std::visit(Overload{
                 [&](const cmd::StartCalibration&) { wire::put_u32(out, 0); },
                 [&](const cmd::StopCalibration&) { wire::put_u32(out, 1); },
                 [&](const cmd::ResetCalibration&) { wire::put_u32(out, 2); },
                 [&](const cmd::Shutdown&) { wire::put_u32(out, 3); },
                 [&](const cmd::Recenter&) { wire::put_u32(out, 4); },
                 [&](const cmd::ResetPose& c) {
                   wire::put_u32(out, 5);
                   write_reset_pose(c, out);
                 },
                 [&](const cmd::SetImuFilter& c) {
                   wire::put_u32(out, 6);
                   write_imu_filter(c.filter, out);
                 },
                 [&](const cmd::QuerySupportedGlassSettings&) { wire::put_u32(out, 7); },
                 [&](const cmd::ReadGlassSetting& c) {
                   wire::put_u32(out, 8);
                   write_glass_setting_kind(c.kind, out);
                 },
                 [&](const cmd::ApplyGlassSetting& c) {
                   wire::put_u32(out, 9);
                   write_glass_setting(c.setting, out);
                 },
             },
             static_cast<const FusionCommand::variant&>(command));
}

std::size_t fusion_command_size(const FusionCommand& command) {
  std::size_t size = 4;
  std::visit(Overload{
                 [&](const cmd::ResetPose& c) { size += c.pose ? 29 : 1; },
                 [&](const cmd::SetImuFilter& c) {
                   size += 4;
                   if (c.filter.is<imu_filter::Madgwick>()) size += 8;
                   if (c.filter.is<imu_filter::Mahony>()) size += 16;
                   if (c.filter.is<imu_filter::FusionAhrs>()) size += 16;
                 },
                 [&](const cmd::ReadGlassSetting&) { size += 4; },
                 [&](const cmd::ApplyGlassSetting& c) {
                   const bool one_byte = c.setting.is<gs::Brightness>() ||
                                         c.setting.is<gs::Volume>() ||
                                         c.setting.is<gs::ElectrochromicFilm>() ||
                                         c.setting.is<gs::NativeDisplayDistance>();
                   size += 4 + (one_byte ? 1 : 4);
                 },
                 [](const auto&) {},
             },
             static_cast<const FusionCommand::variant&>(command));
  return size;
}

std::vector<std::uint8_t> encode_fusion_command(const FusionCommand& command) {
  Bytes out;
  out.reserve(fusion_command_size(command));
  write_fusion_command(command, out);
  return out;
}

}  // namespace glasses_drivers
