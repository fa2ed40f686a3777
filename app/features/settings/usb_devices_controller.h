#pragma once
// The USB page's logic: the device list from native_core with its loading state, and sharing a
// list as the JSON report the user saves where the save dialog says.

#include <QtQml/qqmlregistration.h>
#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/native/native_core_api.h"

namespace app::services::native {
class NativeBridgeService;
}

namespace app::features::settings {

/// What the page needs of native_core: the list, and the report text of a list.
struct UsbDeviceSource {
  std::function<
      QCoro::Task<services::native::NativeResult<std::vector<services::native::UsbDevice>>>()>
      list;
  std::function<QCoro::Task<services::native::NativeResult<std::string>>(
      std::vector<services::native::UsbDevice>)>
      toJson;
};

/// The native bridge service's calls.
UsbDeviceSource bridgeUsbDevices(services::native::NativeBridgeService& bridge);

class DetectUsbController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// One map per device, as `usbDeviceCard` makes it, in the order received.
  Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  /// Where the save dialog starts: the report's name in the user's downloads folder.
  Q_PROPERTY(QUrl shareTarget READ shareTarget CONSTANT)

 public:
  /// Takes the native bridge service from the locator and starts the first load.
  explicit DetectUsbController(QObject* parent = nullptr);
  /// Starts the first load.
  DetectUsbController(UsbDeviceSource source, QObject* parent = nullptr);

  QVariantList devices() const;
  bool isLoading() const { return loading_; }
  static QUrl shareTarget();

  /// Loads the list again; the previous one stays when that fails.
  Q_INVOKABLE void loadUsbDevices();
  /// Prepares the report of one device (`index`), or of the whole list (-1); `shareReady`
  /// follows when its text is there.
  Q_INVOKABLE void shareJson(int index = -1);
  /// Writes the prepared report to `file` (the save dialog's choice).
  Q_INVOKABLE bool saveShared(const QUrl& file);

 Q_SIGNALS:
  void devicesChanged();
  void isLoadingChanged();
  void shareReady();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> prepare(std::vector<services::native::UsbDevice> devices);
  void setLoading(bool loading);

  UsbDeviceSource source_;
  std::vector<services::native::UsbDevice> devices_;
  bool loading_ = true;
  QByteArray prepared_;
};

}  // namespace app::features::settings
