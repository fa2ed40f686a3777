#pragma once
// The openings of the drivers that live in their own modules (XREAL Air, Nreal Light, INAIR,
// VITURE), as the glasses-kind dispatch calls them.

#include <optional>

#include "glasses/glasses_drivers/glasses_device.h"
#include "shared/ar_driver_utils/glasses_config.h"

namespace glasses_drivers {

DriverResult<GlassesDevicePtr> open_xreal_air();
DriverResult<GlassesDevicePtr> open_nreal_light();
DriverResult<GlassesDevicePtr> open_inair();
/// Chooses among the VITURE drivers with the configuration's VITURE options.
DriverResult<GlassesDevicePtr> open_viture(
    const std::optional<ar_driver_utils::GlassesConfig>& config);

}  // namespace glasses_drivers
