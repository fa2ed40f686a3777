#pragma once
// The glasses device the AR space settled on at start: the one its bridge was started for and
// the one that decides between the OpenXR path and a desktop window.

#include <optional>

#include "shared/ar_driver_utils/ar_device_type.h"

namespace xr_stage::data {

/// The AR space's device (a resource); none when no source named one.
struct ArSpaceDevice {
  std::optional<ar_driver_utils::ArDeviceType> device;

  bool is_openxr() const { return device && device->is<ar_driver_utils::ar_device::OpenXR>(); }
};

}  // namespace xr_stage::data
