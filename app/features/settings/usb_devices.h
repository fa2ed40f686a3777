#pragma once
// What the USB page shows of a device and how it shares the list: ids as "0x046D", the texts of a
// card, and the report re-indented with its keys kept in order.

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "app/core/error.h"
#include "app/services/native/native_core_api.h"

namespace app::features::settings {

inline constexpr char kUsbReportFileName[] = "orvelxr_usb_devices.json";

/// "0x" and at least four upper-case hexadecimal digits: 1133 is "0x046D".
QString formatId(std::uint32_t id);

/// One card: "title", "subtitle", "vendorId", "productId", "manufacturer", "serial" and
/// "interfaces" (a list of {"label", "value"}). Missing texts read "—".
QVariantMap usbDeviceCard(const services::native::UsbDevice& device);

/// The JSON text again, indented by two spaces, with its keys in their order.
core::Result<std::string> reindentJson(const std::string& json);

}  // namespace app::features::settings
