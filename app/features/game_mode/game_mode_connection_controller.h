#pragma once
// The game-mode connection screen's state: it starts the renderer in one server mode for the
// glasses, follows the link and the glasses' events (connection, calibration), sends the
// calibration and recenter commands, and stops the renderer when the screen goes.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/services/glasses_renderer.h"
#include "shared/common_kox/data/hotkey_action.h"

namespace app::features::game_mode {

/// What the screen is opened with (the game-mode screen's choice of handler).
struct PoseHandler {
  QString feature;  // "steamVR", "opentrack", "mouseControl", "webXrServer"
  QString title;
  QString icon;
  services::ArServerType serverType = services::ArServerType::udp;
  services::ArServerArgs serverArgs = services::NetworkProtocolConfig{};
};

/// The handler as QML hands it over: {feature, title, icon, serverType ("udp", "web-socket",
/// "mouse"), and host + port or sensitivity + invert}.
std::optional<PoseHandler> poseHandlerFromMap(const QVariantMap& map);
QVariantMap poseHandlerMap(const PoseHandler& handler);

class GameModeConnectionController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
  Q_PROPERTY(QVariantMap handler READ handler WRITE setHandler NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool calibrating READ calibrating NOTIFY changed)
  Q_PROPERTY(bool calibrated READ calibrated NOTIFY changed)
  Q_PROPERTY(double calibrationProgress READ calibrationProgress NOTIFY changed)
  Q_PROPERTY(int progressPercent READ progressPercent NOTIFY changed)
  Q_PROPERTY(QString glassesName READ glassesName NOTIFY changed)
  /// The connecting panel's text key: gameModeConnectingServer, …WaitingGlasses,
  /// …ServerNotConnected.
  Q_PROPERTY(QString connectingTextKey READ connectingTextKey NOTIFY changed)

 public:
  struct Links {
    std::shared_ptr<services::GlassesRenderer> renderer;
    std::function<void(const QString&)> presentError;
    /// Shows the blocking progress indicator; the returned call closes it.
    std::function<std::function<void()>()> showProgress;
    /// Runs a step after the next frame.
    std::function<void(std::function<void()>)> afterFrame;
  };

  /// For QML: the app's renderer owner and presenters; the hotkey service's actions.
  explicit GameModeConnectionController(QObject* parent = nullptr);
  GameModeConnectionController(Links links, services::native::ArDevice device, PoseHandler handler,
                               QObject* parent = nullptr);
  /// Stops the renderer.
  ~GameModeConnectionController() override;

  QVariant device() const { return QVariant::fromValue(device_); }
  QString deviceName() const { return QString::fromStdString(device_.name); }
  void setDevice(const QVariant& device);
  QVariantMap handler() const { return poseHandlerMap(handler_); }
  void setHandler(const QVariantMap& map);
  QString title() const { return handler_.title; }
  QString icon() const { return handler_.icon; }
  bool ready() const;
  bool calibrating() const { return calibration_started_ && calibration_progress_ > 0; }
  bool calibrated() const { return calibrated_; }
  double calibrationProgress() const { return calibration_progress_; }
  int progressPercent() const;
  QString glassesName() const { return glasses_name_.value_or(QString()); }
  QString connectingTextKey() const;
  bool watching() const { return watching_; }

  /// The screen opened: subscribes, starts the watcher and, after the first frame, the renderer.
  Q_INVOKABLE void open();
  QCoro::Task<void> _startConnection();
  void _onFusionEvent(const ar_driver_utils::FusionEvent& event);
  void _onHotKeyAction(common_kox::data::HotKeyAction action);
  Q_INVOKABLE void startCalibration();
  Q_INVOKABLE void stopCalibration();
  Q_INVOKABLE void resetCalibration();
  Q_INVOKABLE void recenter();
  /// Stops the renderer and asks the screen to close.
  Q_INVOKABLE void _stopHandler();

 Q_SIGNALS:
  void changed();
  /// The screen should close itself.
  void closeRequested();

 private:
  void watchConnection();
  void _disconnectGlasses();
  void send(ar_driver_utils::FusionCommand command);

  Links links_;
  services::native::ArDevice device_;
  PoseHandler handler_;
  std::shared_ptr<void> fusion_subscription_;
  QMetaObject::Connection hotkeys_;
  bool opened_ = false;
  bool watching_ = false;
  double calibration_progress_ = 0;
  bool calibration_started_ = false;
  bool calibrated_ = false;
  std::optional<QString> glasses_name_;
};

}  // namespace app::features::game_mode
