#include "glasses/glasses_drivers/hid_manager.h"

#include <algorithm>

#include "glasses/glasses_drivers/log.h"
#include "platform/usb_devices.h"
#include "shared/ar_driver_utils/usb_ids.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::hid_manager {
namespace {

using ar_driver_utils::ArDeviceType;
constexpr std::string_view kUnknown = "Unknown";

// The USB listing gives an empty text for a device that reports none.
std::string or_unknown(const std::string& text) {
  return text.empty() ? std::string(kUnknown) : text;
}

}  // namespace

HidFuture<DriverResult<std::vector<ConnectedGlasses>>> list_hid_glasses() {
  return deferred([]() -> DriverResult<std::vector<ConnectedGlasses>> {
    auto backend = hidapi_wrapper::hid_api().wait();
    if (!backend) return tl::unexpected(backend.error());

    std::vector<ConnectedGlasses> found;
    bool any_viture = false;
    for (const auto& record : (*backend)->enumerate().wait()) {
      auto kind = ar_driver_utils::ar_device_type_from_usb_ids(record.product_id, record.vendor_id);
      if (!kind) continue;
      const bool seen = std::any_of(found.begin(), found.end(), [&](const ConnectedGlasses& g) {
        return g.product_id == record.product_id && g.vendor_id == record.vendor_id;
      });
      if (seen) continue;
      any_viture = any_viture || kind->template is<ar_driver_utils::ar_device::Viture>();
      found.push_back({record.product_string.value_or(std::string(kUnknown)),
                       record.manufacturer_string.value_or(std::string(kUnknown)), *kind,
                       record.product_id, record.vendor_id});
    }
    if (any_viture) return found;

    // VITURE glasses whose HID interfaces the HID list does not show.
    std::vector<ConnectedGlasses> usb_found;
    auto usb_devices = platform::usb_facility()->devices();
    if (!usb_devices) {
      hid_manager_log()->debug("USB device listing failed: {}", usb_devices.error().text);
      return found;
    }
    for (const auto& usb : *usb_devices) {
      if (!ar_driver_utils::is_supported_viture_product(usb.vendor_id, usb.product_id)) continue;
      usb_found.push_back({or_unknown(usb.product), or_unknown(usb.manufacturer),
                           ar_driver_utils::ar_device::Viture{}, usb.product_id, usb.vendor_id});
    }
    if (!usb_found.empty()) {
      hid_manager_log()->debug("Viture found in usb devices");
      found.insert(found.end(), usb_found.begin(), usb_found.end());
    }
    return found;
  });
}

HidFuture<std::optional<std::vector<std::uint16_t>>> product_ids_for_vendor(
    std::uint16_t vendor_id) {
  return deferred([vendor_id]() -> std::optional<std::vector<std::uint16_t>> {
    auto backend = hidapi_wrapper::hid_api().wait();
    if (!backend) return std::nullopt;
    std::vector<std::uint16_t> ids;
    for (const auto& record : (*backend)->enumerate().wait()) {
      if (record.vendor_id != vendor_id) continue;
      if (std::find(ids.begin(), ids.end(), record.product_id) == ids.end()) {
        ids.push_back(record.product_id);
      }
    }
    return ids;
  });
}

HidFuture<DriverResult<hidapi_wrapper::HidDevice>> open_interface(std::uint16_t vendor_id,
                                                                  std::int32_t interface_number) {
  return deferred([vendor_id, interface_number]() -> DriverResult<hidapi_wrapper::HidDevice> {
    auto backend = hidapi_wrapper::hid_api().wait();
    if (!backend) return tl::unexpected(backend.error());
    for (const auto& record : (*backend)->enumerate().wait()) {
      if (record.vendor_id != vendor_id || record.interface_number != interface_number) continue;
      auto opened = hidapi_wrapper::open_device(**backend, record).wait();
      if (opened) return std::move(*opened);
      hid_manager_log()->debug(
          "open_interface: found vid=0x{:04x} interface={} but open_device failed: {}", vendor_id,
          interface_number, opened.error().display());
    }
    return tl::unexpected(DriverError(driver_error::NotFound{}));
  });
}

}  // namespace glasses_drivers::hid_manager
