#pragma once
// The binary form of glasses commands for the VITURE helper process: each enum as its u32
// variant index followed by its payload, one-byte values as one byte, floats as IEEE bytes,
// little-endian, options as a 0/1 tag byte before the value. Indices are taken per variant from
// the tables in the .cpp, never from the C++ enum's numbering.

#include <cstdint>
#include <vector>

#include "shared/ar_driver_utils/events.h"
#include "shared/ar_driver_utils/glass_settings.h"
#include "shared/ar_driver_utils/imu_filter_type.h"

namespace glasses_drivers {

/// Appends the binary form of one command.
void write_fusion_command(const ar_driver_utils::FusionCommand& command,
                          std::vector<std::uint8_t>& out);
/// The exact size of that form.
std::size_t fusion_command_size(const ar_driver_utils::FusionCommand& command);
/// The binary form in a buffer of exactly its size.
std::vector<std::uint8_t> encode_fusion_command(const ar_driver_utils::FusionCommand& command);

void write_glass_setting_kind(ar_driver_utils::GlassSettingKind kind,
                              std::vector<std::uint8_t>& out);
void write_glass_setting(const ar_driver_utils::GlassSetting& setting,
                         std::vector<std::uint8_t>& out);
void write_display_mode(ar_driver_utils::DisplayMode mode, std::vector<std::uint8_t>& out);
void write_native_dof_mode(ar_driver_utils::NativeDofMode mode, std::vector<std::uint8_t>& out);
void write_native_display_size(ar_driver_utils::NativeDisplaySize size,
                               std::vector<std::uint8_t>& out);
/// 0 for no pose, else 1 and the seven floats in their order.
void write_reset_pose(const ar_driver_utils::fusion_command::ResetPose& reset,
                      std::vector<std::uint8_t>& out);
/// The filter's index, then Madgwick's beta or Mahony's kp, ki as doubles, or the four
/// FusionAhrs parameters as floats.
void write_imu_filter(const ar_driver_utils::ImuFilterType& filter, std::vector<std::uint8_t>& out);

}  // namespace glasses_drivers
