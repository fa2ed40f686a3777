// The drivers whose modules are not written yet answer `NotImplemented`; each module replaces
// its function here when it arrives.

#include "glasses/glasses_drivers/driver_openings.h"

namespace glasses_drivers {
namespace {

DriverResult<GlassesDevicePtr> not_implemented() {
  return tl::unexpected(DriverError(driver_error::NotImplemented{}));
}

}  // namespace

DriverResult<GlassesDevicePtr> open_viture(const std::optional<ar_driver_utils::GlassesConfig>&) {
  return not_implemented();
}

}  // namespace glasses_drivers
