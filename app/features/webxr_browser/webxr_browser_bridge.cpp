// The page bridge of the WebXR browser: page messages, commands to the page, head-pose
// forwarding and the glasses-tracking requests to the host.
#include <QPointer>

#include <cmath>

#include "app/core/dialogs/presenters.h"
#include "app/features/webxr_browser/log.h"
#include "app/features/webxr_browser/webxr_browser_state.h"
#include "app/features/webxr_browser/webxr_immersive_presentation.h"
#include "app/features/webxr_browser/webxr_navigation_policy.h"
#include "app/services/localized_text.h"
#include "shared/common_kox/outside_json.h"

namespace app::features::webxr_browser {
namespace {

using Json = nlohmann::ordered_json;
using services::localized;

bool isTrue(const Json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && it->is_boolean() && it->get<bool>();
}

bool finite(const WebxrHeadPose& p) {
  for (double v : {p.qx, p.qy, p.qz, p.qw, p.x, p.y, p.z, p.yaw, p.pitch, p.roll})
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

void WebxrBrowserState::receiveBridgeMessage(const QString& tabId, const QString& text) {
  QObject* view = viewOf(tabId);
  // The channel is only in the top frame; its page must be a web or local one.
  if (!view || !bridgeAllowedFor(view->property("url").toUrl())) return;
  const Json message = common_kox::parse_outside_json<Json>(
      text.toStdString(), static_cast<std::size_t>(kMaxBridgeMessageBytes));
  if (message.is_discarded() || !message.is_object()) return;
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return;
  try {
    handleBridgeMessage(tabId, message);
  } catch (const std::exception& error) {
    log()->debug(QStringLiteral("WebCommand dropped: %1").arg(QString::fromUtf8(error.what())));
  }
}

void WebxrBrowserState::handleBridgeMessage(const QString& tabId, const Json& message) {
  const QString type = QString::fromStdString(message["type"].get<std::string>());
  log()->debug(QStringLiteral("WebCommand: ") + type);
  WebxrTab* t = tab(tabId);
  if (!t) return;
  const bool active = tabId == tabs_.activeTabId();
  if (type == QLatin1String("ready")) {
    t->bridgeReady = true;
    postOn(tabId, Json{{"type", "bridgeconnected"}});
    if (active) {
      syncBridgeGlobalsFromTab(*t);
      queryPlayModeState();
      syncKeyBindingsToBridge();
      syncSessionSettingsToBridge();
      rebuild();
    }
  } else if (type == QLatin1String("sessionstart")) {
    t->sessionActive = true;
    if (active) {
      (void)requestGlassesTracking();
      sessionActive_ = true;
      rebuild();
      ensureBridgeForwarding();
      maybeStartPlayModeForImmersivePresentation();
      queryPlayModeState();
    }
  } else if (type == QLatin1String("immersivepresentationstart")) {
    if (active) {
      immersivePresentationActive_ = true;
      maybeStartPlayModeForImmersivePresentation();
    }
  } else if (type == QLatin1String("immersivepresentationend")) {
    if (active) {
      immersivePresentationActive_ = false;
      stopPlayModeForImmersivePresentation();
    }
  } else if (type == QLatin1String("sessionend")) {
    t->sessionActive = t->playModeActive = t->playModePending = false;
    if (active) {
      immersivePresentationActive_ = false;
      sessionActive_ = playModeActive_ = playModePending_ = false;
      rebuild();
      applyWebViewPointerSettings(false);
      stopPointerLockSession();
      presentation_->exitPresentation();
      pageFullscreen_ = false;
      rebuild();
      stopBridgeForwardingIfIdle();
      cancelGlassesConnectionTimeout();
      scheduleGlassesIdleShutdown();
    }
  } else if (type == QLatin1String("playmodestate")) {
    const bool on = isTrue(message, "active");
    const bool pending = isTrue(message, "pending");
    t->playModeActive = on;
    t->playModePending = pending;
    if (active) {
      playModeActive_ = on;
      playModePending_ = pending;
      rebuild();
      applyWebViewPointerSettings(on || pending);
      if (!on && pointerLockSession_) stopPointerLockSession();
    }
  }
  tabChanged(tabId);
  Q_EMIT bridgeMessageHandled(type);
}

void WebxrBrowserState::postOn(const QString& tabId, const Json& message) {
  if (WebxrPageBridge* bridge = bridgeFor(tabId)) bridge->post(compactJsonText(message));
}

void WebxrBrowserState::sendBridgeCommand(const Json& message) {
  if (!bridgeReady_) return;
  postOn(tabs_.activeTabId(), message);
}

void WebxrBrowserState::queryPlayModeState() { sendBridgeCommand(Json{{"type", "playmodequery"}}); }

void WebxrBrowserState::syncKeyBindingsToBridge() {
  sendBridgeCommand(Json{{"type", "keybindings"}, {"bindings", bindings_.toBridgeJson()}});
}

void WebxrBrowserState::syncSessionSettingsToBridge() {
  sendBridgeCommand(Json{{"type", "fov"}, {"degrees", sessionSettings_.clampedFov()}});
  sendBridgeCommand(Json{{"type", "stereo"}, {"enabled", sessionSettings_.stereoEnabled}});
  sendBridgeCommand(Json{{"type", "passthrough"},
                         {"enabled", sessionSettings_.passthroughEnabled},
                         {"fov", sessionSettings_.clampedPassthroughFov()}});
}

// ---- head pose ----

void WebxrBrowserState::onHeadPose(const WebxrHeadPose& pose) {
  // A pose that is not a number everywhere would reach the page as null members.
  if (!finite(pose)) return;
  if (glassesTracking_ && glassesConnectionTimer_.isActive()) {
    glassesConnectionTimer_.stop();
    rebuild();
  }
  if (deviceOrientationActive_ || sessionActive_) pendingPose_ = pose;
}

void WebxrBrowserState::ensureBridgeForwarding() {
  if ((deviceOrientationActive_ || sessionActive_) && !bridgeForwardTimer_.isActive())
    bridgeForwardTimer_.start();
}

void WebxrBrowserState::stopBridgeForwardingIfIdle() {
  if (deviceOrientationActive_ || sessionActive_) return;
  bridgeForwardTimer_.stop();
  bridgeFlushing_ = false;
  pendingPose_.reset();
}

void WebxrBrowserState::flushBridge() {
  if (!bridgeReady_ || !bridgeFor(tabs_.activeTabId()) || bridgeFlushing_ || !pendingPose_) return;
  bridgeFlushing_ = true;
  const WebxrHeadPose& p = *pendingPose_;
  if (deviceOrientationActive_)
    sendBridgeCommand(Json{{"type", "orientation"},
                           {"x", p.qx},
                           {"y", p.qy},
                           {"z", p.qz},
                           {"w", p.qw},
                           {"yaw", p.yaw},
                           {"pitch", p.pitch},
                           {"roll", p.roll}});
  if (sessionActive_ && pendingPose_)
    sendBridgeCommand(Json{{"type", "imu"},
                           {"x", p.qx},
                           {"y", p.qy},
                           {"z", p.qz},
                           {"w", p.qw},
                           {"px", p.x},
                           {"py", p.y},
                           {"pz", p.z},
                           {"hasPosition", p.hasPosition}});
  bridgeFlushing_ = false;
}

// ---- glasses tracking ----

QCoro::Task<void> WebxrBrowserState::requestGlassesTracking() {
  cancelGlassesIdleShutdown();
  if (glassesTracking_) co_return;
  glassesErrorReported_ = false;
  glassesTracking_ = true;
  rebuild();
  QPointer<WebxrBrowserState> self(this);
  if (!config_.glasses) {
    glassesTracking_ = false;
    rebuild();
    reportGlassesConnectionError(
        localized("webxrErrorGlassesTrackingStart", "Failed to start glasses tracking: {error}",
                  {QStringLiteral("no glasses link")}),
        false);
    co_return;
  }
  // Named before the await: GCC 12 destroys a temporary argument of an awaited call twice.
  PoseCallback onPose = [self](const WebxrHeadPose& pose) {
    if (self) self->onHeadPose(pose);
  };
  auto* glasses = config_.glasses;
  const auto started = co_await glasses->startGlassesServer(std::move(onPose));
  if (!self || disposed_) co_return;
  if (started) {
    startGlassesConnectionTimeout();
    co_return;
  }
  glassesTracking_ = false;
  rebuild();
  reportGlassesConnectionError(
      localized("webxrErrorGlassesTrackingStart", "Failed to start glasses tracking: {error}",
                {started.error().text}),
      false);
}

QCoro::Task<void> WebxrBrowserState::stopGlassesTracking() {
  glassesIdleShutdownTimer_.stop();
  glassesConnectionTimer_.stop();
  if (!glassesTracking_) co_return;
  glassesTracking_ = false;
  rebuild();
  if (auto* glasses = config_.glasses) co_await glasses->stopGlassesServer();
}

void WebxrBrowserState::startGlassesConnectionTimeout() { glassesConnectionTimer_.start(); }

void WebxrBrowserState::cancelGlassesConnectionTimeout() { glassesConnectionTimer_.stop(); }

void WebxrBrowserState::scheduleGlassesIdleShutdown() {
  if (glassesTracking_) glassesIdleShutdownTimer_.start();
}

void WebxrBrowserState::cancelGlassesIdleShutdown() { glassesIdleShutdownTimer_.stop(); }

void WebxrBrowserState::reportGlassesConnectionError(const QString& message, bool stopServer) {
  if (glassesErrorReported_ || disposed_) return;
  glassesErrorReported_ = true;
  cancelGlassesConnectionTimeout();
  QTimer::singleShot(0, this, [message] { core::dialogs::UI::presentError(message); });
  if (stopServer) (void)stopGlassesTracking();
}

void WebxrBrowserState::toggleDeviceOrientation() { (void)toggleDeviceOrientationTask(); }

QCoro::Task<void> WebxrBrowserState::toggleDeviceOrientationTask() {
  if (deviceOrientationActive_) {
    deviceOrientationActive_ = false;
    rebuild();
    sendBridgeCommand(Json{{"type", "orientation"}, {"active", false}});
    stopBridgeForwardingIfIdle();
    scheduleGlassesIdleShutdown();
    co_return;
  }
  QPointer<WebxrBrowserState> self(this);
  co_await requestGlassesTracking();
  if (!self || disposed_ || !glassesTracking_) co_return;
  deviceOrientationActive_ = true;
  rebuild();
  cancelGlassesIdleShutdown();
  sendBridgeCommand(Json{{"type", "orientation"}, {"active", true}});
  ensureBridgeForwarding();
}

}  // namespace app::features::webxr_browser
