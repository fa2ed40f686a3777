#pragma once
// XREAL Air IMU: the factory configuration's display calibration and sensor biases, and the
// decoding of IMU input reports into motion samples.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "glasses/glasses_drivers/driver_error.h"
#include "glasses/glasses_drivers/glasses_event.h"

namespace glasses_drivers::xreal_air {

struct EyeCalibration {
  std::array<std::array<double, 3>, 3> k{};
  std::array<std::uint32_t, 2> resolution{};
  std::array<double, 4> rotation{};  // unit length, in the order the glasses list it
  std::array<double, 3> position{};
  bool operator==(const EyeCalibration&) const = default;
};

/// Left eye, right eye.
using DisplayCalibration = std::optional<std::pair<EyeCalibration, EyeCalibration>>;

/// What the configuration gives the IMU half of the driver.
struct ImuCalibration {
  DisplayCalibration display;
  Vec3 gyro_bias{};
  Vec3 accel_bias{};
};

/// Takes the display calibration and biases from the glasses' configuration. Never fails: what
/// is missing or malformed (short arrays, a rotation of length zero) leaves no display
/// calibration or zero biases.
ImuCalibration load_imu_config(const nlohmann::json& config);

/// One eye's calibration; none when the position or rotation is short or the rotation has no
/// length.
std::optional<EyeCalibration> parse_eye_calibration(std::array<std::uint32_t, 2> resolution,
                                                    const nlohmann::json& position,
                                                    const nlohmann::json& rotation,
                                                    const nlohmann::json& k);

/// The IMU sample block is 38 bytes from offset `n` + 4.
inline constexpr std::size_t kImuBlockSize = 38;

/// Decodes the report in `report` whose sample block starts at `n` + 4: gyroscope in rad/s,
/// accelerometer in m/s² with the biases added, timestamp in microseconds. A report without the
/// whole block fails with "failed to fill whole buffer". Allocates nothing.
DriverResult<GlassesEvent> decode_imu_report(const ImuCalibration& calibration,
                                             std::span<const std::uint8_t> report, std::size_t n);

}  // namespace glasses_drivers::xreal_air
