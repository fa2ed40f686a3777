#include "app/features/settings/usb_devices_controller.h"

#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/features/settings/log.h"
#include "app/features/settings/usb_devices.h"
#include "app/services/native/native_bridge_service.h"

namespace app::features::settings {

using services::native::UsbDevice;

UsbDeviceSource bridgeUsbDevices(services::native::NativeBridgeService& bridge) {
  return {[&bridge] { return bridge.listUsbDevices(); },
          [&bridge](std::vector<UsbDevice> devices) {
            return bridge.usbDevicesToJson(std::move(devices));
          }};
}

DetectUsbController::DetectUsbController(QObject* parent)
    : DetectUsbController(
          bridgeUsbDevices(core::Locator::instance().get<services::native::NativeBridgeService>()),
          parent) {}

DetectUsbController::DetectUsbController(UsbDeviceSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {
  loadUsbDevices();
}

QVariantList DetectUsbController::devices() const {
  QVariantList cards;
  for (const auto& device : devices_) cards.append(usbDeviceCard(device));
  return cards;
}

QUrl DetectUsbController::shareTarget() {
  // A fresh home has no downloads folder yet: it is made, and the home offered when it cannot be.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::homePath();
  return QUrl::fromLocalFile(QDir(folder).filePath(QString::fromLatin1(kUsbReportFileName)));
}

void DetectUsbController::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  Q_EMIT isLoadingChanged();
}

void DetectUsbController::loadUsbDevices() { (void)load(); }

QCoro::Task<void> DetectUsbController::load() {
  QPointer<DetectUsbController> self(this);
  setLoading(true);
  // The call is kept in this frame: the page, and its source, may go while it runs.
  const auto list = source_.list;
  auto listed = co_await list();
  // The page may have closed while native_core answered.
  if (!self) co_return;
  if (listed) {
    devices_ = std::move(*listed);
    Q_EMIT devicesChanged();
    setLoading(false);
    co_return;
  }
  setLoading(false);
  const QString error = QString::fromStdString(listed.error().display());
  log()->debug(QStringLiteral("Failed to list USB devices: ") + error);
  core::dialogs::UI::presentBottomSheet(
      core::l10n::S::instance().format(QStringLiteral("settingsFailedListUsb"), QStringList{error}),
      std::chrono::seconds(4));
}

void DetectUsbController::shareJson(int index) {
  std::vector<UsbDevice> chosen;
  if (index < 0) {
    chosen = devices_;
  } else if (static_cast<std::size_t>(index) < devices_.size()) {
    chosen.push_back(devices_[static_cast<std::size_t>(index)]);
  } else {
    return;
  }
  (void)prepare(std::move(chosen));
}

QCoro::Task<void> DetectUsbController::prepare(std::vector<UsbDevice> devices) {
  QPointer<DetectUsbController> self(this);
  const auto toJson = source_.toJson;
  auto json = co_await toJson(std::move(devices));
  if (!self) co_return;
  if (!json) {
    log()->error(QStringLiteral("Could not write the USB report: ") +
                 QString::fromStdString(json.error().display()));
    co_return;
  }
  auto indented = reindentJson(*json);
  if (!indented) {
    log()->error(QStringLiteral("Could not write the USB report: ") + indented.error().text);
    co_return;
  }
  prepared_ = QByteArray::fromStdString(*indented);
  Q_EMIT shareReady();
}

bool DetectUsbController::saveShared(const QUrl& file) {
  const auto failed = [](const QString& why) {
    core::dialogs::UI::presentError(core::l10n::S::instance().format(
        QStringLiteral("settingsUsbReportSaveFailed"), QStringList{why}));
    return false;
  };
  if (!file.isLocalFile()) {
    log()->error(QStringLiteral("The USB report can only be saved to a local file"));
    return failed(file.toString());
  }
  QSaveFile out(file.toLocalFile());
  if (!out.open(QIODevice::WriteOnly) || out.write(prepared_) != prepared_.size() ||
      !out.commit()) {
    log()->error(QStringLiteral("Could not save the USB report to %1: %2")
                     .arg(file.toLocalFile(), out.errorString()));
    return failed(file.toLocalFile() + QStringLiteral(": ") + out.errorString());
  }
  return true;
}

}  // namespace app::features::settings
