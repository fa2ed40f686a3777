#pragma once
// The glasses tuning: shows what the running renderer reports of its camera field of view and
// the glasses' head-tracking tuning, and sends every edit to it at once as one update carrying
// the whole tuning and the field of view. Works only while the renderer is connected.
//
//   GlassesSettingsController tuning(GlassesRenderer::of(riRididService));
//   tuning.setYawSensitivity(1.5);   // one UpdateGlassesSettings
//   tuning.resetDefaults();          // ResetGlassesSettings; values change with the answer

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <string>

#include "app/services/glasses_renderer.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"

namespace app::features::glasses {

using services::GlassesRenderer;

class GlassesSettingsController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
  Q_PROPERTY(bool hasGlassState READ hasGlassState NOTIFY stateChanged)
  Q_PROPERTY(double fov READ fov NOTIFY stateChanged)
  Q_PROPERTY(bool pause3Dof READ pause3Dof NOTIFY stateChanged)
  Q_PROPERTY(double yawSensitivity READ yawSensitivity NOTIFY stateChanged)
  Q_PROPERTY(double pitchSensitivity READ pitchSensitivity NOTIFY stateChanged)
  Q_PROPERTY(double rollSensitivity READ rollSensitivity NOTIFY stateChanged)
  Q_PROPERTY(double glassesSensitivity READ glassesSensitivity NOTIFY stateChanged)
  Q_PROPERTY(bool invertYaw READ invertYaw NOTIFY stateChanged)
  Q_PROPERTY(bool invertPitch READ invertPitch NOTIFY stateChanged)
  Q_PROPERTY(bool invertRoll READ invertRoll NOTIFY stateChanged)
  /// The glasses axis chosen in the pairing editor, empty when none.
  Q_PROPERTY(QString selectedAxis READ selectedAxis NOTIFY selectionChanged)
  /// The glasses axis that drives camera yaw, pitch and roll, in that order.
  Q_PROPERTY(QStringList drivers READ drivers NOTIFY stateChanged)

 public:
  /// For QML: the locator's renderer service, looked up once the object is complete.
  explicit GlassesSettingsController(QObject* parent = nullptr);
  explicit GlassesSettingsController(std::shared_ptr<GlassesRenderer> renderer,
                                     QObject* parent = nullptr);
  ~GlassesSettingsController() override;

  bool connected() const { return renderer_ && renderer_->isConnected(); }
  bool hasGlassState() const { return glass_state_.has_value(); }
  double fov() const { return fov_; }
  const std::optional<ar_driver_utils::data::GlassStatePersistent>& glassState() const {
    return glass_state_;
  }
  bool pause3Dof() const;
  double yawSensitivity() const;
  double pitchSensitivity() const;
  double rollSensitivity() const;
  double glassesSensitivity() const;
  bool invertYaw() const;
  bool invertPitch() const;
  bool invertRoll() const;
  QString selectedAxis() const { return QString::fromStdString(selected_.value_or("")); }
  QStringList drivers() const;

  /// Asks the renderer for its defaults; without a connection shows "not connected".
  Q_INVOKABLE void resetDefaults();
  Q_INVOKABLE void setFov(double degrees);
  Q_INVOKABLE void setPause3Dof(bool on);
  Q_INVOKABLE void setYawSensitivity(double value);
  Q_INVOKABLE void setPitchSensitivity(double value);
  Q_INVOKABLE void setRollSensitivity(double value);
  /// Sets the overall sensitivity and all three axes to `value` in one update.
  Q_INVOKABLE void setAllSensitivity(double value);
  Q_INVOKABLE void setInvertYaw(bool on);
  Q_INVOKABLE void setInvertPitch(bool on);
  Q_INVOKABLE void setInvertRoll(bool on);
  /// Camera axis `camera` follows glasses axis `glasses` from now on.
  Q_INVOKABLE void changeAxisPairing(const QString& camera, const QString& glasses);
  /// The pairing editor's taps; they do nothing while `enabled` is false.
  Q_INVOKABLE void tapGlassesNode(const QString& axis, bool enabled = true);
  Q_INVOKABLE void tapCameraNode(const QString& axis, bool enabled = true);
  /// The pairing wires for a box of that size: objects with x0, y0, x1, y1, c1x, c1y, c2x, c2y,
  /// color and selected.
  Q_INVOKABLE QVariantList wireList(double width, double height) const;

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void connectedChanged();
  void stateChanged();
  void selectionChanged();

 private:
  void init();
  void applyRemoteSettings(const std::optional<ar_driver_utils::GlassesSettingsUpdate>& update);
  template <class Edit>
  void editGlassState(Edit edit);
  void sendUpdate(std::optional<double> fov,
                  std::optional<ar_driver_utils::data::GlassStatePersistent> glassState);

  std::shared_ptr<GlassesRenderer> renderer_;
  double fov_ = 25.0;
  std::optional<ar_driver_utils::data::GlassStatePersistent> glass_state_;
  std::optional<std::string> selected_;
};

}  // namespace app::features::glasses
