#include "app/features/game_mode/gamepad_controller.h"

#include <QFileInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRegularExpression>

#include "app/common/data/gamepad_remote_data.h"
#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/features/game_mode/log.h"
#include "app/services/localized_text.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/usb_rules_install.h"
#include "platform/platform.h"

namespace app::features::game_mode {
namespace {

using services::localized;

// A pad state is 12 bytes; longer datagrams are cut here, before any of it is looked at.
constexpr qint64 kMaxDatagramBytes = 64;

PadState pad_state(const common::data::GamepadRemoteData& data) {
  return {data.buttons, data.leftTrigger, data.rightTrigger, data.thumbLX,
          data.thumbLY, data.thumbRX,     data.thumbRY};
}

// The pad needs write access to the uinput node; under the fake platform the fake bus serves.
QCoro::Task<std::optional<QString>> uinput_driver_version() {
  if (platform::use_fake_backends()) co_return QStringLiteral("fake");
  const QFileInfo node(QStringLiteral("/dev/uinput"));
  if (node.exists() && node.isWritable()) co_return QStringLiteral("uinput");
  co_return std::nullopt;
}

QList<QHostAddress> system_addresses() {
  QList<QHostAddress> out;
  for (const auto& interface : QNetworkInterface::allInterfaces()) {
    if (interface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    for (const auto& entry : interface.addressEntries()) out.push_back(entry.ip());
  }
  return out;
}

GamepadLinks locator_links() {
  GamepadLinks links;
  if (auto* bridge = core::Locator::instance().find<services::native::NativeBridgeService>()) {
    links.pad = bridgedVirtualPad(bridge->api(), bridge->vigemService());
  }
  links.driverVersion = uinput_driver_version;
  links.driverNodeMissing = [] {
    return !platform::use_fake_backends() && !QFileInfo::exists(QStringLiteral("/dev/uinput"));
  };
  // On Linux the pad's driver is the kernel's uinput; what it needs is the udev rule that lets
  // the seated user open it, which the app's rules installer brings.
  // Without pkexec the user gets the command to run by hand, as on the start screen.
  auto rules = services::system_rule_manager();
  links.installerAvailable = [] { return true; };
  links.runInstaller = [rules]() -> QCoro::Task<GameModeResult<void>> {
    if (!rules->has_pkexec()) {
      co_await services::install_usb_rules(rules, services::copy_to_system_clipboard, nullptr);
      co_return GameModeResult<void>{};
    }
    if (co_await rules->install_rules()) co_return GameModeResult<void>{};
    co_return fail(GameModeError::Kind::Device, QStringLiteral("Failed to install drivers"));
  };
  links.addresses = system_addresses;
  links.presentError = [](const QString& text) { core::dialogs::UI::presentError(text); };
  return links;
}

}  // namespace

std::optional<QHostAddress> _parseUdpBindHost(const QString& text) {
  const QString host = text.trimmed().toLower();
  if (host.isEmpty() || host == QLatin1String("0.0.0.0") || host == QLatin1String("any") ||
      host == QLatin1String("*")) {
    return QHostAddress(QHostAddress::AnyIPv4);
  }
  if (host == QLatin1String("localhost")) return QHostAddress(QHostAddress::LocalHost);
  // Numeric only, and IPv4 as four groups: the system's parser also takes "1.2.3".
  static const QRegularExpression dotted(QStringLiteral(R"(^[0-9]{1,3}(\.[0-9]{1,3}){3}$)"));
  if (!host.contains(QLatin1Char(':')) && !dotted.match(host).hasMatch()) return std::nullopt;
  QHostAddress address;
  if (!address.setAddress(host)) return std::nullopt;
  return address;
}

std::optional<QHostAddress> _firstLanIPv4(const QList<QHostAddress>& addresses) {
  for (const auto& address : addresses) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() &&
        !address.isLinkLocal()) {
      return address;
    }
  }
  return std::nullopt;
}

GamepadController::GamepadController(QObject* parent)
    : GamepadController(locator_links(), parent) {}

GamepadController::GamepadController(GamepadLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {}

GamepadController::~GamepadController() {
  _tearDownUdpSocketOnly();
  // Not waited for: the pad is shared with the rest of the app and outlives this screen.
  if (auto pad = links_.pad) {
    [](std::shared_ptr<VirtualPad> pad) -> QCoro::Task<void> {
      if (auto done = co_await pad->disconnect(); !done) {
        log()->debug("ViGEm disconnect after UDP stop: {}", done.error().text);
      }
    }(pad);
  }
}

QString GamepadController::gate() const {
  switch (gate_) {
    case DriverGate::loading:
      return QStringLiteral("loading");
    case DriverGate::installRequired:
      return QStringLiteral("installRequired");
    case DriverGate::ready:
      break;
  }
  return QStringLiteral("ready");
}

void GamepadController::setHost(const QString& host) {
  if (host == host_) return;
  host_ = host;
  Q_EMIT hostChanged();
}

void GamepadController::setPort(const QString& port) {
  if (port == port_) return;
  port_ = port;
  Q_EMIT portChanged();
}

void GamepadController::setGate(DriverGate gate, std::optional<QString> version) {
  gate_ = gate;
  driver_version_ = std::move(version);
}

void GamepadController::firstFrame() {
  _prefillUdpHostWithLanAddress();
  _probeViGEmDriver(true);
}

void GamepadController::checkAgain() { _probeViGEmDriver(false); }

QCoro::Task<void> GamepadController::_probeViGEmDriver(bool initial) {
  QPointer<GamepadController> self(this);
  if (initial) {
    gate_ = DriverGate::loading;
  } else {
    checking_ = true;
  }
  Q_EMIT stateChanged();
  std::optional<QString> version;
  if (links_.driverVersion) version = co_await links_.driverVersion();
  if (!self) co_return;
  if (version && !version->trimmed().isEmpty()) {
    setGate(DriverGate::ready, version);
  } else {
    node_missing_ = links_.driverNodeMissing && links_.driverNodeMissing();
    setGate(DriverGate::installRequired, std::nullopt);
  }
  if (!initial) checking_ = false;
  Q_EMIT stateChanged();
}

void GamepadController::_prefillUdpHostWithLanAddress() {
  if (!links_.addresses) return;
  const auto found = _firstLanIPv4(links_.addresses());
  if (!found) return;
  const QString typed = host_.trimmed();
  if (typed == QLatin1String("127.0.0.1") || typed == QLatin1String("0.0.0.0") || typed.isEmpty()) {
    setHost(found->toString());
  }
}

void GamepadController::startServer() { _listenToUdpGamepadInputs(); }

QCoro::Task<void> GamepadController::_listenToUdpGamepadInputs() {
  if (gate_ != DriverGate::ready || socket_ != nullptr || busy_) co_return;
  const auto address = _parseUdpBindHost(host_);
  if (!address) {
    links_.presentError(localized("gamepadInvalidHost",
                                  "Invalid host. Use an IPv4 address or 0.0.0.0 for all "
                                  "interfaces."));
    co_return;
  }
  bool ok = false;
  const int port = port_.trimmed().toInt(&ok);
  if (!ok || port < 1 || port > 65535) {
    links_.presentError(localized("commonInvalidPort", "Port must be a number from 1 to 65535"));
    co_return;
  }
  QPointer<GamepadController> self(this);
  busy_ = true;
  Q_EMIT stateChanged();
  QString failure;
  socket_ = new QUdpSocket(this);
  // Address reuse only: another program cannot take the same port and read the pad's input.
  if (!socket_->bind(*address, static_cast<quint16>(port), QAbstractSocket::DontShareAddress)) {
    failure = socket_->errorString();
  } else {
    connect(socket_, &QUdpSocket::readyRead, this, &GamepadController::readDatagrams);
    auto pad = links_.pad;
    GameModeResult<void> plugged =
        fail(GameModeError::Kind::Device, QStringLiteral("No virtual pad"));
    if (pad) {
      auto plugging = pad->connectXbox360();
      plugged = co_await std::move(plugging);
    }
    if (!self) co_return;
    if (!plugged) failure = plugged.error().text;
  }
  if (failure.isEmpty()) {
    running_ = true;
    log()->info("UDP gamepad server listening on {}:{} (ViGEm connected)",
                address->toString().toStdString(), port);
  } else {
    log()->error("UDP gamepad start failed: {}", failure.toStdString());
    if (socket_) {
      socket_->close();
      socket_->deleteLater();
      socket_ = nullptr;
    }
    links_.presentError(localized("gamepadStartFailed",
                                  "Could not start UDP gamepad server or plug controller: {error}",
                                  {failure}));
  }
  busy_ = false;
  Q_EMIT stateChanged();
}

void GamepadController::readDatagrams() {
  while (socket_ && socket_->hasPendingDatagrams()) {
    const QNetworkDatagram datagram = socket_->receiveDatagram(kMaxDatagramBytes);
    if (!datagram.isValid()) return;
    // The first sender has the pad until the server stops.
    if (!sender_) sender_ = datagram.senderAddress();
    if (datagram.senderAddress() != *sender_) continue;
    const QByteArray bytes = datagram.data();
    const auto state = common::data::GamepadRemoteData::decode(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
         static_cast<std::size_t>(bytes.size())});
    if (!state) continue;
    pending_ = pad_state(*state);
  }
  if (pending_ && !forwarding_) forwardLatest();
}

QCoro::Task<void> GamepadController::forwardLatest() {
  QPointer<GamepadController> self(this);
  forwarding_ = true;
  auto pad = links_.pad;
  while (self && pending_ && pad) {
    const PadState state = *std::exchange(pending_, std::nullopt);
    if (gate_ != DriverGate::ready || !running_) continue;
    const auto connected = co_await pad->isConnected();
    if (!self) co_return;
    if (!connected || !*connected) continue;
    if (auto sent = co_await pad->updateGamepad(state); !sent) {
      log()->debug("UDP gamepad ViGEm update failed: {}", sent.error().text);
    }
  }
  if (self) forwarding_ = false;
}

void GamepadController::_tearDownUdpSocketOnly() {
  if (socket_) {
    socket_->disconnect(this);
    socket_->close();
    socket_->deleteLater();
    socket_ = nullptr;
  }
  sender_.reset();
  pending_.reset();
  const bool was_running = std::exchange(running_, false);
  if (was_running) Q_EMIT stateChanged();
}

QCoro::Task<void> GamepadController::_disconnectViGEmForUdp() {
  auto pad = links_.pad;
  if (!pad) co_return;
  if (auto done = co_await pad->disconnect(); !done) {
    log()->debug("ViGEm disconnect after UDP stop: {}", done.error().text);
  }
}

void GamepadController::stopServer() { _stopUdpGamepadServer(); }

QCoro::Task<void> GamepadController::_stopUdpGamepadServer() {
  _tearDownUdpSocketOnly();
  log()->info("UDP gamepad server stopped");
  co_await _disconnectViGEmForUdp();
}

void GamepadController::launchInstaller() { _launchViGemDriverManager(); }

QCoro::Task<void> GamepadController::_launchViGemDriverManager() {
  if (!links_.installerAvailable || !links_.installerAvailable()) {
    links_.presentError(
        localized("gamepadInstallerMissing",
                  "ViGEm installer was not found. Please install ViGEmBus manually."));
    co_return;
  }
  if (busy_) co_return;
  QPointer<GamepadController> self(this);
  busy_ = true;
  Q_EMIT stateChanged();
  const auto ran = co_await links_.runInstaller();
  if (!self) co_return;
  if (!ran) {
    links_.presentError(ran.error().text);
  } else {
    co_await _probeViGEmDriver(false);
    if (!self) co_return;
  }
  busy_ = false;
  Q_EMIT stateChanged();
}

}  // namespace app::features::game_mode
