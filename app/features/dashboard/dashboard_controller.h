#pragma once
// The dashboard of one connected device: what it offers for that device and where each entry
// leads. Every screen it opens is pushed on top of it; disconnecting goes back to a fresh home.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "app/features/dashboard/dashboard_cards.h"
#include "native_core/api/models/ar_device.h"

namespace app::services::native {
class NativeBridgeService;
}  // namespace app::services::native

namespace app::features::dashboard {

using native_core::api::models::ArDevice;

struct DashboardLinks {
  services::native::NativeBridgeService* bridge = nullptr;
  bool supportsVrVideo = false;
  bool supportsWebXR = false;
  /// Pushes `page` when it is part of the build (else logs that it is missing).
  std::function<void(const QString& page, const QVariantMap& properties)> push;

  static DashboardLinks from_locator();
};

class DashboardController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY deviceChanged)
  Q_PROPERTY(QString title READ title NOTIFY deviceChanged)
  Q_PROPERTY(bool gameMode READ gameMode NOTIFY deviceChanged)
  Q_PROPERTY(bool glassesSettings READ glassesSettings NOTIFY deviceChanged)
  Q_PROPERTY(bool vrVideo READ vrVideo NOTIFY deviceChanged)
  Q_PROPERTY(bool webXR READ webXR NOTIFY deviceChanged)
  /// While a link waits for glasses the virtual device is not called connected.
  Q_PROPERTY(bool awaitingGlasses READ awaitingGlasses NOTIFY awaitingGlassesChanged)

 public:
  explicit DashboardController(QObject* parent = nullptr);
  DashboardController(DashboardLinks links, QObject* parent = nullptr);

  QVariant device() const;
  void setDevice(const QVariant& device);
  QString title() const;
  bool gameMode() const { return entries().gameMode; }
  bool glassesSettings() const { return entries().glassesSettings; }
  bool vrVideo() const { return entries().vrVideo; }
  bool webXR() const { return entries().webXR; }
  bool awaitingGlasses() const;

  Q_INVOKABLE void openQuickStart();
  Q_INVOKABLE void openAdvancedSetup();
  Q_INVOKABLE void openGameMode();
  Q_INVOKABLE void openGlassesSettings();
  Q_INVOKABLE void openWebXR();
  Q_INVOKABLE void openEnvironment();
  Q_INVOKABLE void disconnect();

 Q_SIGNALS:
  void deviceChanged();
  void awaitingGlassesChanged();

 private:
  DashboardEntries entries() const;
  void push(const char* page, QVariantMap properties = {});

  DashboardLinks links_;
  std::optional<ArDevice> device_;
};

}  // namespace app::features::dashboard
