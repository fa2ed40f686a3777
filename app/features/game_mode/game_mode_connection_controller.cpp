#include "app/features/game_mode/game_mode_connection_controller.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/features/game_mode/log.h"
#include "app/services/hotkey_service.h"
#include "app/services/localized_text.h"
#include "shared/common_kox/json/codec.h"

namespace app::features::game_mode {
namespace {

using services::localized;
namespace fe = ar_driver_utils::fusion_event;
namespace fc = ar_driver_utils::fusion_command;

GameModeConnectionController::Links app_links() {
  GameModeConnectionController::Links links;
  links.renderer = services::GlassesRenderer::fromLocator();
  links.presentError = [](const QString& text) { core::dialogs::UI::presentError(text); };
  links.showProgress = []() -> std::function<void()> {
    auto shown = core::dialogs::UI::showProgressIndicator();
    if (!shown) return [] {};
    auto controller = std::make_shared<core::dialogs::DialogController>(*shown);
    return [controller] { controller->close(); };
  };
  links.afterFrame = [](std::function<void()> step) { QTimer::singleShot(0, std::move(step)); };
  return links;
}

std::optional<services::ArServerType> server_type(const QString& word) {
  for (auto type : {services::ArServerType::udp, services::ArServerType::websocket,
                    services::ArServerType::mouse}) {
    if (services::subcommand(type) == word) return type;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PoseHandler> poseHandlerFromMap(const QVariantMap& map) {
  const auto type = server_type(map.value(QStringLiteral("serverType")).toString());
  if (!type) return std::nullopt;
  PoseHandler handler{map.value(QStringLiteral("feature")).toString(),
                      map.value(QStringLiteral("title")).toString(),
                      map.value(QStringLiteral("icon")).toString(), *type};
  if (*type == services::ArServerType::mouse) {
    handler.serverArgs = services::MouseEventHandlerConfig{
        map.value(QStringLiteral("sensitivity"), 2000.0).toDouble(),
        map.value(QStringLiteral("invert")).toBool()};
  } else {
    handler.serverArgs = services::NetworkProtocolConfig{
        map.value(QStringLiteral("host"), QStringLiteral("127.0.0.1")).toString(),
        map.value(QStringLiteral("port"), 4242).toLongLong()};
  }
  return handler;
}

QVariantMap poseHandlerMap(const PoseHandler& handler) {
  QVariantMap map{{QStringLiteral("feature"), handler.feature},
                  {QStringLiteral("title"), handler.title},
                  {QStringLiteral("icon"), handler.icon},
                  {QStringLiteral("serverType"), services::subcommand(handler.serverType)}};
  if (const auto* mouse = std::get_if<services::MouseEventHandlerConfig>(&handler.serverArgs)) {
    map.insert(QStringLiteral("sensitivity"), mouse->sensitivity);
    map.insert(QStringLiteral("invert"), mouse->invert);
  } else if (const auto* net = std::get_if<services::NetworkProtocolConfig>(&handler.serverArgs)) {
    map.insert(QStringLiteral("host"), net->host);
    map.insert(QStringLiteral("port"), QVariant::fromValue(net->port));
  }
  return map;
}

GameModeConnectionController::GameModeConnectionController(QObject* parent)
    : QObject(parent), links_(app_links()) {
  if (auto* hotkeys = core::Locator::instance().find<services::HotkeyService>()) {
    hotkeys_ = connect(hotkeys, &services::HotkeyService::hotKeyActionFired, this,
                       &GameModeConnectionController::_onHotKeyAction);
  }
}

GameModeConnectionController::GameModeConnectionController(Links links,
                                                           services::native::ArDevice device,
                                                           PoseHandler handler, QObject* parent)
    : QObject(parent),
      links_(std::move(links)),
      device_(std::move(device)),
      handler_(std::move(handler)) {}

GameModeConnectionController::~GameModeConnectionController() {
  fusion_subscription_.reset();
  disconnect(hotkeys_);
  watching_ = false;
  if (opened_) _disconnectGlasses();
}

void GameModeConnectionController::setDevice(const QVariant& device) {
  if (device.canConvert<services::native::ArDevice>()) {
    device_ = device.value<services::native::ArDevice>();
  }
  Q_EMIT changed();
}

void GameModeConnectionController::setHandler(const QVariantMap& map) {
  if (auto handler = poseHandlerFromMap(map)) handler_ = std::move(*handler);
  Q_EMIT changed();
}

bool GameModeConnectionController::ready() const {
  return glasses_name_.has_value() && links_.renderer && links_.renderer->isConnected();
}

int GameModeConnectionController::progressPercent() const {
  return static_cast<int>(std::trunc(std::clamp(calibration_progress_, 0.0, 1.0) * 100.0));
}

QString GameModeConnectionController::connectingTextKey() const {
  if (links_.renderer && links_.renderer->isStarting()) {
    return QStringLiteral("gameModeConnectingServer");
  }
  if (!glasses_name_) return QStringLiteral("gameModeWaitingGlasses");
  if (links_.renderer && links_.renderer->isConnected()) {
    return QStringLiteral("gameModeWaitingGlasses");
  }
  return QStringLiteral("gameModeServerNotConnected");
}

void GameModeConnectionController::open() {
  if (opened_ || !links_.renderer) return;
  opened_ = true;
  QPointer<GameModeConnectionController> self(this);
  fusion_subscription_ = links_.renderer->fusionEvents([self](const auto& event) {
    if (self) self->_onFusionEvent(event);
  });
  links_.afterFrame([self] {
    if (self) self->_startConnection();
  });
  connect(links_.renderer.get(), &services::GlassesRenderer::isStartingChanged, this,
          &GameModeConnectionController::changed);
  connect(links_.renderer.get(), &services::GlassesRenderer::isConnectedChanged, this,
          &GameModeConnectionController::watchConnection);
  watching_ = true;
  watchConnection();
}

void GameModeConnectionController::watchConnection() {
  Q_EMIT changed();
  if (!watching_) return;
  const bool connected = links_.renderer->isConnected();
  log()->debug("isRiRididConnected: {} glassConnected: {}", connected,
               glasses_name_ ? glasses_name_->toStdString() : std::string("null"));
  if (!glasses_name_ || connected) return;
  log()->debug("Stopping connection");
  _stopHandler();
  links_.afterFrame([present = links_.presentError] {
    present(localized("gameModeGlassesServerDisconnected",
                      "Glasses server disconnected, try restarting the app"));
  });
}

QCoro::Task<void> GameModeConnectionController::_startConnection() {
  auto renderer = links_.renderer;
  if (!renderer || renderer->isStarting()) co_return;
  auto close_progress = links_.showProgress ? links_.showProgress() : std::function<void()>();
  log()->debug("Connecting to Ar Bridge: {} with server: {}",
               common_kox::json::variant_name(device_.device_type),
               services::subcommand(handler_.serverType).toStdString());
  QPointer<GameModeConnectionController> self(this);
  // The renderer owner shows its own start failures.
  auto starting =
      renderer->startArServer(handler_.feature, device_, handler_.serverType, handler_.serverArgs);
  co_await std::move(starting);
  if (close_progress) close_progress();
  if (self) Q_EMIT changed();
}

void GameModeConnectionController::_onFusionEvent(const ar_driver_utils::FusionEvent& event) {
  if (const auto* error = std::get_if<fe::Error>(&event)) {
    links_.presentError(localized("gameModeFusionError", "Error: {error} \nTry restarting the app",
                                  {QString::fromStdString(error->text)}));
  } else if (std::get_if<fe::GlassDisconnected>(&event)) {
    glasses_name_.reset();
  } else if (const auto* connected = std::get_if<fe::GlassConnected>(&event)) {
    glasses_name_ = QString::fromStdString(connected->name);
  } else if (const auto* calibrated = std::get_if<fe::Calibrated>(&event)) {
    calibrated_ = calibrated->calibrated;
  } else if (const auto* started = std::get_if<fe::CalibrationStarted>(&event)) {
    calibration_started_ = started->running;
  } else if (const auto* progress = std::get_if<fe::CalibrationProgress>(&event)) {
    calibration_progress_ = progress->progress;
  }
  Q_EMIT changed();
}

void GameModeConnectionController::_onHotKeyAction(common_kox::data::HotKeyAction action) {
  if (action == common_kox::data::HotKeyAction::Recenter) recenter();
}

void GameModeConnectionController::send(ar_driver_utils::FusionCommand command) {
  if (links_.renderer) links_.renderer->sendGlassesCommand(std::move(command));
}

void GameModeConnectionController::startCalibration() { send(fc::StartCalibration{}); }
void GameModeConnectionController::stopCalibration() { send(fc::StopCalibration{}); }
void GameModeConnectionController::resetCalibration() { send(fc::ResetCalibration{}); }
void GameModeConnectionController::recenter() { send(fc::Recenter{}); }

void GameModeConnectionController::_stopHandler() {
  // No watcher any more, so the coming drop of the link raises no error.
  watching_ = false;
  _disconnectGlasses();
  Q_EMIT closeRequested();
}

void GameModeConnectionController::_disconnectGlasses() {
  if (!links_.renderer) return;
  auto renderer = links_.renderer;
  [](std::shared_ptr<services::GlassesRenderer> renderer) -> QCoro::Task<void> {
    co_await renderer->stopRiRididProcessIfRunning();
  }(renderer);
}

}  // namespace app::features::game_mode
