#pragma once
// The gamepad screen's state and work: the check of the virtual-pad driver, and the UDP server
// that turns each datagram of a remote gamepad (12 bytes, little-endian) into the state of the
// virtual Xbox 360 pad. Datagrams are read 64 bytes at most; the server takes them only from
// the first address that sent one until it stops, and keeps only the newest state while one
// update is on its way to the pad.

#include <QtQml/qqmlregistration.h>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/features/game_mode/virtual_pad.h"

namespace app::features::game_mode {

/// What the gamepad screen reaches outside itself.
struct GamepadLinks {
  std::shared_ptr<VirtualPad> pad;
  /// The driver's version text, or none when no driver is there.
  std::function<QCoro::Task<std::optional<QString>>()> driverVersion;
  /// Whether the driver's device node is missing altogether (no rules can help then).
  std::function<bool()> driverNodeMissing;
  /// Whether the driver installer can be run at all.
  std::function<bool()> installerAvailable;
  /// Runs the driver installer; an error text when it could not be started.
  std::function<QCoro::Task<GameModeResult<void>>()> runInstaller;
  /// The machine's addresses, interface by interface, in the system's order.
  std::function<QList<QHostAddress>()> addresses;
  std::function<void(const QString&)> presentError;
};

/// The host text as a bind address: "", "0.0.0.0", "any", "*" any IPv4; the loopback name in
/// any case 127.0.0.1; else a numeric address; none for other host names.
std::optional<QHostAddress> _parseUdpBindHost(const QString& text);
/// The first IPv4 address that is neither loopback nor link-local.
std::optional<QHostAddress> _firstLanIPv4(const QList<QHostAddress>& addresses);

class GamepadController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString gate READ gate NOTIFY stateChanged)
  Q_PROPERTY(QString driverVersion READ driverVersion NOTIFY stateChanged)
  Q_PROPERTY(bool driverNodeMissing READ driverNodeMissing NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
  Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY stateChanged)
  Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
  Q_PROPERTY(QString port READ port WRITE setPort NOTIFY portChanged)

 public:
  enum class DriverGate { loading, installRequired, ready };

  /// For QML: the app's services from the locator.
  explicit GamepadController(QObject* parent = nullptr);
  explicit GamepadController(GamepadLinks links, QObject* parent = nullptr);
  /// Closes the socket and asks for the pad to be unplugged.
  ~GamepadController() override;

  QString gate() const;
  DriverGate driverGate() const { return gate_; }
  QString driverVersion() const { return driver_version_.value_or(QString()); }
  bool driverNodeMissing() const { return node_missing_; }
  bool busy() const { return busy_; }
  bool checking() const { return checking_; }
  bool serverRunning() const { return running_; }
  QString host() const { return host_; }
  void setHost(const QString& host);
  QString port() const { return port_; }
  void setPort(const QString& port);
  bool hasSocket() const { return socket_ != nullptr; }
  /// The local port of the bound socket, 0 without one.
  quint16 boundPort() const { return socket_ ? socket_->localPort() : 0; }
  /// The datagrams' sender the server took, if any.
  std::optional<QHostAddress> lockedSender() const { return sender_; }

  /// After the first frame: the LAN prefill and the first driver check.
  Q_INVOKABLE void firstFrame();
  QCoro::Task<void> _probeViGEmDriver(bool initial);
  Q_INVOKABLE void checkAgain();
  void _prefillUdpHostWithLanAddress();
  QCoro::Task<void> _listenToUdpGamepadInputs();
  Q_INVOKABLE void startServer();
  QCoro::Task<void> _stopUdpGamepadServer();
  Q_INVOKABLE void stopServer();
  QCoro::Task<void> _launchViGemDriverManager();
  Q_INVOKABLE void launchInstaller();

 Q_SIGNALS:
  void stateChanged();
  void hostChanged();
  void portChanged();

 private:
  void readDatagrams();
  QCoro::Task<void> forwardLatest();
  void _tearDownUdpSocketOnly();
  QCoro::Task<void> _disconnectViGEmForUdp();
  void setGate(DriverGate gate, std::optional<QString> version);

  GamepadLinks links_;
  DriverGate gate_ = DriverGate::loading;
  std::optional<QString> driver_version_;
  bool node_missing_ = false;
  bool busy_ = false;
  bool checking_ = false;
  QString host_ = QStringLiteral("127.0.0.1");
  QString port_ = QStringLiteral("5000");
  QUdpSocket* socket_ = nullptr;
  bool running_ = false;
  std::optional<QHostAddress> sender_;
  std::optional<PadState> pending_;
  bool forwarding_ = false;
};

}  // namespace app::features::game_mode
