#pragma once
// The advanced display setup: every monitor the AR space may show, the saved setup to launch
// instead, and the launch itself.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "app/features/display_setup/saved_setups_controller.h"

namespace app::features::display_setup {

class AdvancedSetupController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(bool hasMonitors READ hasMonitors NOTIFY changed)
  Q_PROPERTY(bool virtualDisplaysSupported READ virtualDisplaysSupported NOTIFY changed)
  Q_PROPERTY(bool hasSavedSetup READ hasSavedSetup NOTIFY changed)
  Q_PROPERTY(QString savedSetupTitle READ savedSetupTitle NOTIFY changed)
  Q_PROPERTY(QString savedSetupCount READ savedSetupCount NOTIFY changed)

 public:
  explicit AdvancedSetupController(QObject* parent = nullptr);

  QVariant device() const { return device_; }
  void setDevice(const QVariant& device);
  bool hasMonitors() const;
  bool virtualDisplaysSupported() const;
  bool hasSavedSetup() const { return setup_.has_value(); }
  QString savedSetupTitle() const;
  QString savedSetupCount() const;
  const std::optional<SavedSetup>& savedSetup() const { return setup_; }

  /// Launches the chosen saved setup, else the enabled monitors (or web apps alone).
  Q_INVOKABLE void connectRiRidid();
  Q_INVOKABLE void addMonitor();
  Q_INVOKABLE void refreshMonitors();
  /// A SavedSetup from the saved setups page, or none (an invalid value) to clear it.
  Q_INVOKABLE void selectSetup(const QVariant& setup);
  /// Opens the saved setups page and takes the setup picked there.
  Q_INVOKABLE void chooseSavedSetup();

 Q_SIGNALS:
  void changed();

 private:
  QVariant device_;
  std::optional<SavedSetup> setup_;
};

}  // namespace app::features::display_setup
