#pragma once
// The IMU-filter texts the UI keeps among its settings and puts on the renderer's command line.

#include <string>

#include "shared/ar_driver_utils/imu_filter_type.h"

namespace native_core::api::models {

/// Compact JSON; throws when a parameter is not finite (the renderer could not read it back).
std::string imu_filter_type_to_json_string(const ar_driver_utils::ImuFilterType& filter);
/// The filter in `text`; throws with the reader's failure (line and column) when it does not
/// read.
ar_driver_utils::ImuFilterType imu_filter_type_from_json_string(const std::string& text);

}  // namespace native_core::api::models
