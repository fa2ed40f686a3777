#pragma once
// Opening glasses: of one kind, by probing every supported kind in a fixed order, or as the
// bridge does it (by kind when one is named, else by probing); and listing the connected ones.

#include <optional>
#include <vector>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/hid_manager.h"
#include "glasses/glasses_drivers/xreal_one/xreal_one.h"
#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/glasses_config.h"

namespace glasses_drivers {

/// The network peers that openings connect to; tests point them at loopback.
struct OpeningTargets {
  xreal_one::Link xreal_one = xreal_one::default_link();
};

using OpenedGlasses = DriverResult<GlassesDevicePtr>;

/// Opens the glasses of one kind. Virtual and OpenXR fail with `NotFound`, VitureBle with
/// "Bluetooth feature not enabled or not supported on this platform"; the other kinds' errors
/// are their openings' own.
HidFuture<OpenedGlasses> open_glasses_by_type(ar_driver_utils::ArDeviceType kind,
                                              std::optional<ar_driver_utils::GlassesConfig> config,
                                              OpeningTargets targets = {});

/// Tries Xreal, XrealOne, Viture, Rokid, RayNeo, InAir, Nreal and OpenXR in turn and yields the
/// first that opens; each failure is a debug line "load_glasses: {kind} not available: {error}".
/// `NotFound` when none opens.
HidFuture<OpenedGlasses> open_any_glasses(std::optional<ar_driver_utils::GlassesConfig> config,
                                          OpeningTargets targets = {});

/// The bridge's opening: by `kind` when one is given, whose failure is the result (never other
/// glasses that happen to be attached), else `open_any_glasses`.
HidFuture<OpenedGlasses> open_glasses(std::optional<ar_driver_utils::ArDeviceType> kind,
                                      std::optional<ar_driver_utils::GlassesConfig> config,
                                      OpeningTargets targets = {});

/// The supported glasses attached now; empty when the HID backend is unavailable.
HidFuture<std::vector<ConnectedGlasses>> list_connected_glasses();

}  // namespace glasses_drivers
