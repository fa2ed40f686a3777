#include "app/features/webxr/webxr_host_controller.h"

#include <QTimer>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/core/play_mode_input_channel.h"
#include "app/features/webxr/log.h"
#include "app/services/hotkey_service.h"
#include "app/services/localized_text.h"

namespace app::features::webxr {
namespace {

namespace fe = ar_driver_utils::fusion_event;
using services::localized;

}  // namespace

WebXRHostController::WebXRHostController(QObject* parent) : QObject(parent) {}

WebXRHostController::WebXRHostController(std::shared_ptr<services::GlassesRenderer> renderer,
                                         services::native::ArDevice device, quint16 port,
                                         QObject* parent)
    : QObject(parent), renderer_(std::move(renderer)), device_(std::move(device)), port_(port) {
  init();
}

WebXRHostController::~WebXRHostController() {
  subscription_.reset();
  disconnect(hotkeys_);
  disconnect(play_mode_);
  pose_callback_ = nullptr;
  listener_.stop();
  if (renderer_) (void)renderer_->stopRiRididProcessIfRunning();
}

void WebXRHostController::setDevice(const QVariant& device) {
  if (device.canConvert<services::native::ArDevice>())
    device_ = device.value<services::native::ArDevice>();
}

void WebXRHostController::componentComplete() {
  if (renderer_) return;
  renderer_ = services::GlassesRenderer::fromLocator();
  if (auto* hotkeys = core::Locator::instance().find<services::HotkeyService>()) {
    hotkeys_ = connect(hotkeys, &services::HotkeyService::hotKeyActionFired, this,
                       &WebXRHostController::handleHotKeyAction);
  }
  if (auto* channel = core::PlayModeInputChannel::current()) {
    play_mode_ = connect(channel, &core::PlayModeInputChannel::event, this,
                         &WebXRHostController::handlePlayModeEvent);
  }
  init();
}

void WebXRHostController::init() {
  if (!renderer_) return;
  QPointer<WebXRHostController> self(this);
  subscription_ = renderer_->fusionEvents([self](const ar_driver_utils::FusionEvent& event) {
    if (self) self->onFusionEvent(event);
  });
  connect(renderer_.get(), &services::GlassesRenderer::isConnectedChanged, this,
          &WebXRHostController::onRendererChanged);
  connect(renderer_.get(), &services::GlassesRenderer::isStartingChanged, this,
          &WebXRHostController::onRendererChanged);
  // A pose server that ends by itself (no glasses, say) sends no pose ever: say why at once.
  connect(renderer_.get(), &services::GlassesRenderer::ended, this,
          [this](int, const QString& lastLine) {
            if (!server_active_) return;
            reportGlassesConnectionError(
                localized("webxrServerEnded", "The glasses server ended: {reason}",
                          {lastLine.isEmpty() ? QStringLiteral("-") : lastLine}));
          });
  onRendererChanged();
}

bool WebXRHostController::showConnectingBanner() const {
  if (!server_active_ || !renderer_) return false;
  return renderer_->isStarting() || (!renderer_->isConnected() && !first_pose_received_);
}

bool WebXRHostController::showActiveDot() const {
  if (!server_active_ || !renderer_ || renderer_->isStarting()) return false;
  return renderer_->isConnected() || first_pose_received_;
}

QString WebXRHostController::bannerText() const {
  return renderer_ && renderer_->isStarting()
             ? localized("webxrStartingServer", "Starting glasses server")
             : localized("webxrWaitingGlasses", "Waiting for glasses connection");
}

void WebXRHostController::notifyConnectionChanged() {
  ++revision_;
  Q_EMIT connectionRevisionChanged();
  Q_EMIT indicatorsChanged();
}

QCoro::Task<core::Result<void>> WebXRHostController::startGlassesServer(PoseCallback callback) {
  if (server_active_) {
    pose_callback_ = std::move(callback);
    co_return core::Result<void>{};
  }
  // The pose server needs glasses or a Remote source: for the virtual device it would only end
  // at once with "No glasses connected".
  if (device_.device_type.is<ar_driver_utils::ar_device::Virtual>()) {
    co_return core::fail(
        core::ErrorKind::NotSupported,
        localized("webxrErrorVirtualNoPose",
                  "The virtual device gives no head pose. Connect glasses or use a Remote Device"));
  }
  error_reported_ = false;
  saw_renderer_connected_ = false;
  glasses_name_.reset();
  pose_callback_ = std::move(callback);
  server_active_ = true;
  first_pose_received_ = false;
  notifyConnectionChanged();

  QPointer<WebXRHostController> self(this);
  auto undo = [this] {
    // A failed start must not leave the link half open: the next request starts afresh.
    server_active_ = false;
    first_pose_received_ = false;
    listener_.stop();
    notifyConnectionChanged();
  };
  auto listening = listener_.start([this](const WebxrHeadPose& pose) { onPose(pose); }, port_);
  if (!listening) {
    undo();
    co_return tl::unexpected(listening.error());
  }
  services::NetworkProtocolConfig udp;
  udp.host = QStringLiteral("127.0.0.1");
  udp.port = port_;
  auto renderer = renderer_;
  const bool started = co_await renderer->startArServer(QStringLiteral("webXRBrowser"), device_,
                                                        services::ArServerType::udp, udp);
  if (!self) {
    co_return core::fail(core::ErrorKind::Canceled, QStringLiteral("the WebXR screen was closed"));
  }
  if (!started) {
    undo();
    co_return core::fail(core::ErrorKind::Failed,
                         QStringLiteral("The glasses server did not start"));
  }
  co_return core::Result<void>{};
}

QCoro::Task<void> WebXRHostController::stopGlassesServer() {
  pose_callback_ = nullptr;
  if (!server_active_) {
    listener_.stop();
    co_return;
  }
  server_active_ = false;
  first_pose_received_ = false;
  notifyConnectionChanged();
  listener_.stop();
  auto renderer = renderer_;
  if (renderer) co_await renderer->stopRiRididProcessIfRunning();
}

void WebXRHostController::onPose(const WebxrHeadPose& pose) {
  if (!first_pose_received_) {
    first_pose_received_ = true;
    notifyConnectionChanged();
  }
  if (auto callback = pose_callback_) callback(pose);
}

void WebXRHostController::onFusionEvent(const ar_driver_utils::FusionEvent& event) {
  if (const auto* connected = std::get_if<fe::GlassConnected>(&event)) {
    glasses_name_ = QString::fromStdString(connected->name);
  } else if (std::holds_alternative<fe::GlassDisconnected>(event)) {
    const bool had_name = glasses_name_.has_value();
    glasses_name_.reset();
    if (had_name && server_active_) {
      reportGlassesConnectionError(
          localized("webxrGlassesDisconnected",
                    "Glasses disconnected. Reconnect your glasses and enter VR again."));
    }
  } else if (const auto* error = std::get_if<fe::Error>(&event)) {
    if (server_active_) {
      reportGlassesConnectionError(localized("webxrGlassesError", "Glasses error: {error}",
                                             {QString::fromStdString(error->text)}));
    }
  }
  notifyConnectionChanged();
}

void WebXRHostController::onRendererChanged() {
  if (!renderer_) return;
  if (renderer_->isConnected()) {
    saw_renderer_connected_ = true;
  } else if (saw_renderer_connected_ && server_active_) {
    saw_renderer_connected_ = false;
    reportGlassesConnectionError(localized("webxrServerDisconnected",
                                           "Glasses server disconnected. Try restarting the app."));
  }
  if (server_active_) notifyConnectionChanged();
  Q_EMIT indicatorsChanged();
}

void WebXRHostController::reportGlassesConnectionError(const QString& message) {
  if (error_reported_) return;
  error_reported_ = true;
  // Shown after the current turn, when the browser has seen the link end.
  QTimer::singleShot(0, [message] { core::dialogs::UI::presentError(message); });
  (void)stopGlassesServer();
}

void WebXRHostController::handleHotKeyAction(common_kox::data::HotKeyAction action) {
  if (action != common_kox::data::HotKeyAction::Recenter || !renderer_) return;
  log()->debug(QStringLiteral("Recenter requested"));
  renderer_->sendGlassesCommand(
      ar_driver_utils::FusionCommand{ar_driver_utils::fusion_command::Recenter{}});
}

void WebXRHostController::handlePlayModeEvent(const QVariantMap& event) {
  const QString type = event.value(QStringLiteral("type")).toString();
  if (type == QLatin1String("button")) {
    Q_EMIT controllerEvent({{QStringLiteral("type"), type},
                            {QStringLiteral("button"), event.value(QStringLiteral("button"))},
                            {QStringLiteral("pressed"), event.value(QStringLiteral("pressed"))}});
  } else if (type == QLatin1String("wheel")) {
    Q_EMIT controllerEvent({{QStringLiteral("type"), type},
                            {QStringLiteral("deltaY"), event.value(QStringLiteral("deltaY"))}});
  }
}

QMetaObject::Connection WebXRHostController::onConnectionChanged(QObject* context,
                                                                 std::function<void()> changed) {
  return connect(this, &WebXRHostController::connectionRevisionChanged, context,
                 [changed = std::move(changed)] { changed(); });
}

QMetaObject::Connection WebXRHostController::subscribe(
    QObject* context, std::function<void(const services::WebxrControllerInputEvent&)> handler) {
  if (auto* channel = core::PlayModeInputChannel::current()) channel->listen();
  return connect(this, &WebXRHostController::controllerEvent, context,
                 [handler = std::move(handler)](const QVariantMap& event) {
                   using Event = services::WebxrControllerInputEvent;
                   Event out;
                   if (event.value(QStringLiteral("type")).toString() == QLatin1String("wheel")) {
                     out.kind = Event::Kind::Wheel;
                     out.deltaY = event.value(QStringLiteral("deltaY")).toDouble();
                   } else {
                     out.button = event.value(QStringLiteral("button")).toInt();
                     out.pressed = event.value(QStringLiteral("pressed")).toBool();
                   }
                   handler(out);
                 });
}

void WebXRHostController::unsubscribe(const QMetaObject::Connection& connection) {
  if (disconnect(connection)) {
    if (auto* channel = core::PlayModeInputChannel::current()) channel->cancel();
  }
}

void WebXRHostController::enterVr() { (void)enter_vr(); }

QCoro::Task<void> WebXRHostController::enter_vr() {
  QPointer<WebXRHostController> self(this);
  // Named before the await: GCC 12 destroys a temporary argument of an awaited call twice.
  PoseCallback on_pose = [self](const WebxrHeadPose& pose) {
    if (!self) return;
    self->last_pose_ = {{QStringLiteral("yaw"), pose.yaw},
                        {QStringLiteral("pitch"), pose.pitch},
                        {QStringLiteral("roll"), pose.roll},
                        {QStringLiteral("x"), pose.x},
                        {QStringLiteral("y"), pose.y},
                        {QStringLiteral("z"), pose.z},
                        {QStringLiteral("hasPosition"), pose.hasPosition}};
    Q_EMIT self->lastPoseChanged();
  };
  auto started = co_await startGlassesServer(std::move(on_pose));
  if (!self) co_return;
  // The browser reports a failed start itself.
  if (!started)
    core::dialogs::UI::presentError(localized("webxrErrorGlassesTrackingStart",
                                              "Failed to start glasses tracking: {error}",
                                              {started.error().text}));
}

void WebXRHostController::exitVr() { (void)stopGlassesServer(); }

}  // namespace app::features::webxr
