#pragma once
// The USB facility over libusb-1.0.

#include <memory>

#include "platform/usb_devices.h"

namespace platform::libusb {

/// Opens its own libusb context; a context that cannot be made fails every call with the reason.
std::shared_ptr<UsbFacility> make_usb_facility();

}  // namespace platform::libusb
