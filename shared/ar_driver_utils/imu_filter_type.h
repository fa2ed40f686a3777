#pragma once
// The sensor-fusion filter that turns the glasses' IMU samples into head orientation.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/json/schema.h"

namespace ar_driver_utils {

namespace imu_filter {
/// The plain filter, without parameters.
struct Plain {
  static auto json_variant() { return common_kox::json::unit("Plain"); }
  bool operator==(const Plain&) const = default;
};
/// Madgwick filter with gain `beta`.
struct Madgwick {
  double beta = 0.0;
  static auto json_variant() {
    return common_kox::json::struct_variant("Madgwick",
                                            common_kox::json::field("beta", &Madgwick::beta));
  }
  bool operator==(const Madgwick&) const = default;
};
/// Mahony filter with proportional gain `kp` and integral gain `ki`.
struct Mahony {
  double kp = 0.0;
  double ki = 0.0;
  static auto json_variant() {
    namespace json = common_kox::json;
    return json::struct_variant("Mahony", json::field("kp", &Mahony::kp),
                                json::field("ki", &Mahony::ki));
  }
  bool operator==(const Mahony&) const = default;
};
/// AHRS filter: its gain, the gyroscope's range and the rejection thresholds for acceleration
/// and magnetic disturbances.
struct FusionAhrs {
  float gain = 0.0f;
  float gyroscope_range = 0.0f;
  float acceleration_rejection = 0.0f;
  float magnetic_rejection = 0.0f;
  static auto json_variant() {
    namespace json = common_kox::json;
    using S = FusionAhrs;
    return json::struct_variant("FusionAhrs", json::field("gain", &S::gain),
                                json::field("gyroscope_range", &S::gyroscope_range),
                                json::field("acceleration_rejection", &S::acceleration_rejection),
                                json::field("magnetic_rejection", &S::magnetic_rejection));
  }
  bool operator==(const FusionAhrs&) const = default;
};
}  // namespace imu_filter

/// The filter choice with its parameters; defaults to `Plain`.
struct ImuFilterType : common_kox::json::VariantEnum<imu_filter::Plain, imu_filter::Madgwick,
                                                     imu_filter::Mahony, imu_filter::FusionAhrs> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "ImuFilterType";

  /// Compact JSON; an error when a parameter is not finite (null would not read back).
  tl::expected<std::string, common_kox::json::Error> to_json() const;
  /// The filter in `text`; the error names the line and column.
  static tl::expected<ImuFilterType, common_kox::json::Error> from_json(std::string_view text);
};

/// The filter that an "imu-filter" option text names: its JSON form (white space around it
/// allowed), else one of the bare names "plain", "madgwick", "mahony", "fusion-ahrs" with their
/// preset parameters, compared exactly. None for any other text; the caller falls back to
/// `Plain`.
std::optional<ImuFilterType> imu_filter_from_option(std::string_view text);

}  // namespace ar_driver_utils
