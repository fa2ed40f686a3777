#pragma once
// The glasses' own hardware settings: starts the renderer's on-screen-display server mode, learns
// from its glasses events which settings the glasses offer, asks for each value, and sends every
// change as a glasses command. Leaving the screen stops the renderer.

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/features/glasses/osd_controls.h"
#include "app/services/glasses_renderer.h"

namespace app::features::glasses {

using services::GlassesRenderer;

class GlassesOsdController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  /// The ArDevice the screen was opened for.
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
  Q_PROPERTY(bool rendererConnected READ rendererConnected NOTIFY changed)
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  /// Glasses reported and the renderer connected: the settings show.
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(bool settingsReceived READ settingsReceived NOTIFY changed)
  Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
  /// One entry per supported kind in the fixed order: {kind, label, type ("slider", "toggle",
  /// "dropdown"), max, divisions, value, options (texts)}.
  Q_PROPERTY(QVariantList controls READ controls NOTIFY changed)

 public:
  /// For QML: the locator's renderer service, looked up once the object is complete.
  explicit GlassesOsdController(QObject* parent = nullptr);
  GlassesOsdController(std::shared_ptr<GlassesRenderer> renderer, services::native::ArDevice device,
                       QObject* parent = nullptr);
  /// Stops the renderer without waiting.
  ~GlassesOsdController() override;

  QVariant device() const { return QVariant::fromValue(device_); }
  void setDevice(const QVariant& device);
  QString deviceName() const { return QString::fromStdString(device_.name); }
  bool rendererConnected() const { return renderer_ && renderer_->isConnected(); }
  bool connecting() const { return renderer_ && renderer_->isStarting(); }
  bool connected() const { return glasses_name_.has_value() && rendererConnected(); }
  bool settingsReceived() const { return settings_received_; }
  QString statusMessage() const { return status_.value_or(QString()); }
  QVariantList controls() const;
  std::vector<OsdControl> controlList() const { return controlsFor(levels_, values_); }

  /// Starts the renderer in its on-screen-display mode, unless a start is under way.
  Q_INVOKABLE void startConnection();
  QCoro::Task<void> startedConnection();
  Q_INVOKABLE void disconnectServer();
  QCoro::Task<void> disconnectedServer();
  /// Asks the glasses which settings they offer.
  Q_INVOKABLE void refreshSettings();
  /// A level control moved to `level`, or a switch turned on (1) or off (0).
  Q_INVOKABLE void applyLevel(int kind, double level);
  /// A drop-down entry was chosen.
  Q_INVOKABLE void applyChoice(int kind, int index);
  void applySetting(const GlassSetting& setting);

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void changed();

 private:
  void init();
  void onFusionEvent(const ar_driver_utils::FusionEvent& event);
  void onRendererConnectionChanged();
  void forgetGlasses();

  std::shared_ptr<GlassesRenderer> renderer_;
  services::native::ArDevice device_;
  std::optional<QString> glasses_name_;
  bool settings_received_ = false;
  std::optional<QString> status_;
  SupportedLevels levels_;
  std::map<GlassSettingKind, GlassSetting> values_;
  std::shared_ptr<void> subscription_;
};

}  // namespace app::features::glasses
