#include "platform/usb_devices.h"

#include "platform/facility_slot.h"
#include "platform/fake/fake_usb_devices.h"
#include "platform/linux/libusb_devices.h"

namespace platform {
namespace {

detail::FacilitySlot<UsbFacility>& slot() {
  static detail::FacilitySlot<UsbFacility> instance(
      [] { return std::make_shared<FakeUsbFacility>(); },
      [] { return libusb::make_usb_facility(); });
  return instance;
}

}  // namespace

std::shared_ptr<UsbFacility> usb_facility() { return slot().get(); }

std::shared_ptr<UsbFacility> set_usb_facility(std::shared_ptr<UsbFacility> facility) {
  return slot().replace(std::move(facility));
}

}  // namespace platform
