#pragma once
// The home screen's work: the glasses the native library reports, the pseudo devices that need
// no glasses (virtual, OpenXR, remote), and connecting one, which leads to the dashboard or, in
// basic mode, straight to the AR screen. On entry it starts an update check and, once, the
// hot-key introduction.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/home/remote_address.h"
#include "native_core/api/models/ar_device.h"

namespace app::services {
class StorageService;
namespace native {
class NativeBridgeService;
}  // namespace native
}  // namespace app::services

namespace app::features::home {

using native_core::api::models::ArDevice;

/// What the screen uses; `from_locator` fills it from the registered services and the router.
struct HomeLinks {
  services::native::NativeBridgeService* bridge = nullptr;
  services::StorageService* storage = nullptr;
  /// A background update check; its result is the update feature's to show.
  std::function<void()> check_for_updates;
  std::function<void()> show_hotkey_onboarding;
  /// Reports the brand of a connected device (once per brand).
  std::function<void(const ArDevice&)> log_ar_device;
  std::function<std::vector<InterfaceAddresses>()> interfaces;
  /// Replaces the whole stack by `page` (with the normal transition).
  std::function<void(const QString& page, const QVariantMap& properties)> go;
  /// Pushes `page`; completes when it is popped.
  std::function<QCoro::Task<void>(const QString& page, const QVariantMap& properties)> push;

  static HomeLinks from_locator();
};

class HomeController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
  Q_PROPERTY(bool shouldUseRemoteDevice READ shouldUseRemoteDevice NOTIFY settingsChanged)
  Q_PROPERTY(bool shouldUseOpenXrDevice READ shouldUseOpenXrDevice NOTIFY settingsChanged)

 public:
  explicit HomeController(QObject* parent = nullptr);
  HomeController(HomeLinks links, QObject* parent = nullptr);

  /// One {"id", "name"} per device, in the list's order.
  QVariantList devices() const;
  bool shouldUseRemoteDevice() const;
  bool shouldUseOpenXrDevice() const;

  /// The entry actions, when the screen has been created.
  Q_INVOKABLE void checkForUpdate();
  /// After the first frame: the hot-key introduction, unless it has been shown.
  Q_INVOKABLE void checkHotkeyOnboarding();
  Q_INVOKABLE void connectDeviceById(const QString& id);
  Q_INVOKABLE void tryWithoutGlasses();
  Q_INVOKABLE void connectOpenXRDevice();
  Q_INVOKABLE void connectRemoteDevice();
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void openMore();

  // The awaited forms.
  void connectDevice(const ArDevice& device);
  QCoro::Task<void> connectVirtual();
  QCoro::Task<void> connectOpenXr();
  QCoro::Task<void> connectRemote();
  QCoro::Task<void> refreshDevices();
  QCoro::Task<void> settings();

 Q_SIGNALS:
  void devicesChanged();
  void settingsChanged();

 private:
  HomeLinks links_;
};

}  // namespace app::features::home
