#include "app/features/settings/usb_devices.h"

#include <QVariantList>

#include <nlohmann/json.hpp>

#include "app/core/l10n/s.h"

namespace app::features::settings {
namespace {

const QString kDash = QStringLiteral("\u2014");

QString orDash(const std::string& text) {
  return text.empty() ? kDash : QString::fromStdString(text);
}

}  // namespace

QString formatId(std::uint32_t id) {
  return QStringLiteral("0x") +
         QString::number(id, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QVariantMap usbDeviceCard(const services::native::UsbDevice& device) {
  const auto& texts = core::l10n::S::instance();
  const QString title = device.product_string.empty()
                            ? texts.text(QStringLiteral("settingsUsbUnknownDevice"))
                            : QString::fromStdString(device.product_string);
  const QString manufacturer = orDash(device.manufacturer_string);
  QVariantList interfaces;
  for (const auto& interface : device.interfaces) {
    interfaces.append(
        QVariantMap{{QStringLiteral("label"),
                     texts.format(QStringLiteral("settingsUsbInterfaceN"),
                                  QStringList{QString::number(interface.interface_number)})},
                    {QStringLiteral("value"), orDash(interface.interface_string)}});
  }
  return {{QStringLiteral("title"), title},
          {QStringLiteral("subtitle"), formatId(device.vendor_id) + QStringLiteral(":") +
                                           formatId(device.product_id) +
                                           QStringLiteral(" \u00B7 ") + manufacturer},
          {QStringLiteral("vendorId"), formatId(device.vendor_id)},
          {QStringLiteral("productId"), formatId(device.product_id)},
          {QStringLiteral("manufacturer"), manufacturer},
          {QStringLiteral("serial"), orDash(device.serial_number)},
          {QStringLiteral("interfaces"), interfaces}};
}

core::Result<std::string> reindentJson(const std::string& json) {
  const auto parsed = nlohmann::ordered_json::parse(json, nullptr, false);
  if (parsed.is_discarded()) {
    return core::fail(core::ErrorKind::Failed, QStringLiteral("the device list is not JSON"));
  }
  // Device strings are outside text: invalid UTF-8 is replaced rather than aborting the dump.
  return parsed.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app::features::settings
