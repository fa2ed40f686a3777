#pragma once
// The orientation filters the bridge fuses IMU samples with, one per `ImuFilterType` variant:
// the plain integrator, Madgwick, Mahony and the Fusion AHRS. Outputs are in the bridge's frame.

#include <array>
#include <memory>
#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "shared/ar_driver_utils/imu_filter_type.h"

namespace ar_bridge {

/// Turns one IMU sample into an orientation.
class OrientationFilter {
 public:
  virtual ~OrientationFilter() = default;
  /// `gyroscope` in rad/s, `dt` in seconds; none when the sample gives no orientation.
  virtual std::optional<glm::quat> update(const glm::vec3& gyroscope,
                                          const glm::vec3& accelerometer,
                                          const std::optional<glm::vec3>& magnetometer,
                                          float dt) = 0;
  /// Back to the state right after construction.
  virtual void reset() = 0;
};

/// A new filter of that kind in its starting state.
std::unique_ptr<OrientationFilter> make_orientation_filter(
    const ar_driver_utils::ImuFilterType& type);

}  // namespace ar_bridge
