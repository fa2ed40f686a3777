#pragma once
// The USB glasses scan: which supported glasses are connected, which product ids a vendor's HID
// interfaces have, and the opening of a vendor's interface by number. Every call enumerates
// afresh, so glasses plugged in after start-up are found.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "glasses/glasses_drivers/driver_error.h"
#include "glasses/glasses_drivers/hid_future.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "shared/ar_driver_utils/ar_device_type.h"

namespace glasses_drivers {

/// One pair of connected glasses as the scan found it.
struct ConnectedGlasses {
  std::string product;       // "Unknown" when the device reports none
  std::string manufacturer;  // likewise
  ar_driver_utils::ArDeviceType device_type;
  std::uint16_t product_id = 0;
  std::uint16_t vendor_id = 0;
  bool operator==(const ConnectedGlasses&) const = default;
};

namespace hid_manager {

/// The supported glasses on the bus: one entry per (vendor, product) among the HID interfaces,
/// with the texts of the first interface listed; then, when none of them is VITURE, the VITURE
/// devices of the platform's USB listing. Fails only when the HID backend is unavailable.
HidFuture<DriverResult<std::vector<ConnectedGlasses>>> list_hid_glasses();

/// The distinct product ids of a vendor's HID interfaces, in enumeration order; none when the
/// HID backend is unavailable.
HidFuture<std::optional<std::vector<std::uint16_t>>> product_ids_for_vendor(
    std::uint16_t vendor_id);

/// Opens the first interface of the vendor with that interface number that opens; interfaces
/// that fail are logged at debug level and skipped. `NotFound` when none opens.
HidFuture<DriverResult<hidapi_wrapper::HidDevice>> open_interface(std::uint16_t vendor_id,
                                                                  std::int32_t interface_number);

}  // namespace hid_manager
}  // namespace glasses_drivers
