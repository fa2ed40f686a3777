// Play mode of the WebXR browser: the lock sequence, the pointer lock, the keyboard and mouse
// forwarded to the page, the Escape exit and play mode during an immersive presentation.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "app/features/webxr_browser/pointer_lock.h"
#include "app/features/webxr_browser/webxr_browser_state.h"
#include "app/features/webxr_browser/webxr_immersive_presentation.h"

namespace app::features::webxr_browser {
namespace {

using Json = nlohmann::ordered_json;

/// Hands the application's key events to the browser before any window sees them.
class KeyFilter final : public QObject {
 public:
  explicit KeyFilter(WebxrBrowserState& browser) : browser_(browser) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    // Each key comes by its window first, then by the item with the focus: take it once.
    if (!qobject_cast<QWindow*>(watched)) return false;
    return browser_.handleKeyEvent(static_cast<QKeyEvent*>(event));
  }

 private:
  WebxrBrowserState& browser_;
};

bool textInputFocused() {
  QObject* focus = QGuiApplication::focusObject();
  return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
}

}  // namespace

void WebxrBrowserState::installKeyFilter() {
  if (keyFilter_ || !QCoreApplication::instance()) return;
  keyFilter_ = std::make_unique<KeyFilter>(*this);
  QCoreApplication::instance()->installEventFilter(keyFilter_.get());
}

void WebxrBrowserState::removeKeyFilter() {
  if (keyFilter_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(keyFilter_.get());
  keyFilter_.reset();
}

void WebxrBrowserState::togglePlayModeLock() {
  if (!bridgeReady_ || !sessionActive_) return;
  setPlayModeLocked(!(playModeActive_ || playModePending_));
}

void WebxrBrowserState::setPlayModeLocked(bool lock) {
  if (lock) {
    sendBridgeCommand(Json{{"type", "inputreset"}});
    syncKeyBindingsToBridge();
    applyWebViewPointerSettings(true);
    sendBridgeCommand(Json{{"type", "playmode"}, {"lock", true}});
    startPointerLockSession();
    sendBridgeCommand(Json{{"type", "playmode"}, {"lock", true}});
    queryPlayModeState();
    retryPlayModeLockIfNeeded();
    return;
  }
  stopPointerLockSession();
  sendBridgeCommand(Json{{"type", "inputreset"}});
  sendBridgeCommand(Json{{"type", "playmode"}, {"lock", false}});
  applyWebViewPointerSettings(false);
  playModeActive_ = playModePending_ = false;
  rebuild();
}

void WebxrBrowserState::retryPlayModeLockIfNeeded() {
  QTimer::singleShot(config_.timings.playModeLockRetry, this, [this] {
    if (disposed_ || !sessionActive_ || playModeActive_ || playModePending_) return;
    sendBridgeCommand(Json{{"type", "playmode"}, {"lock", true}});
    queryPlayModeState();
  });
}

void WebxrBrowserState::startPointerLockSession() {
  if (!pointerLockSession_) {
    startPlayModeInputCapture();
    QPointer<WebxrBrowserState> self(this);
    pointerLockSession_ = pointerLock_ && pointerLock_->start(
                                              [self](double dx, double dy) {
                                                if (self) self->forwardPointerDelta(dx, dy);
                                              },
                                              [self] {
                                                if (self) self->pointerLockSession_ = false;
                                              });
  }
  playModeActive_ = true;
  playModePending_ = false;
  rebuild();
}

void WebxrBrowserState::stopPointerLockSession() {
  const bool was = pointerLockSession_;
  pointerLockSession_ = false;
  if (was && pointerLock_) pointerLock_->stop();
  stopPlayModeInputCapture();
}

void WebxrBrowserState::startPlayModeInputCapture() {
  auto* controller = config_.controller;
  if (!controller || !controller->enabled() || controllerInputSubscription_) return;
  controllerInputSubscription_ = controller->subscribe(
      this, [this](const WebxrControllerInputEvent& event) { onControllerInputEvent(event); });
}

void WebxrBrowserState::stopPlayModeInputCapture() {
  auto subscription = std::exchange(controllerInputSubscription_, std::nullopt);
  if (subscription && config_.controller) config_.controller->unsubscribe(*subscription);
}

void WebxrBrowserState::onControllerInputEvent(const WebxrControllerInputEvent& event) {
  if (event.kind == WebxrControllerInputEvent::Kind::Button) {
    forwardPointerButton(event.button, event.pressed);
  } else {
    forwardPointerWheel(event.deltaY);
  }
}

bool WebxrBrowserState::playInputAllowed() const {
  return bridgeReady_ && playModeActive_ && sessionActive_ && bridgeFor(tabs_.activeTabId());
}

void WebxrBrowserState::forwardKey(const QString& code, bool pressed) {
  if (!playInputAllowed()) return;
  sendBridgeCommand(Json{{"type", "key"}, {"code", code.toStdString()}, {"pressed", pressed}});
}

void WebxrBrowserState::forwardPointerDelta(double dx, double dy) {
  if (!playInputAllowed() || (dx == 0 && dy == 0)) return;
  const auto modifiers = QGuiApplication::queryKeyboardModifiers();
  sendBridgeCommand(Json{{"type", "pointer"},
                         {"dx", dx},
                         {"dy", dy},
                         {"control", modifiers.testFlag(Qt::ControlModifier)},
                         {"shift", modifiers.testFlag(Qt::ShiftModifier)},
                         {"alt", modifiers.testFlag(Qt::AltModifier)}});
}

void WebxrBrowserState::forwardPointerButton(int button, bool pressed) {
  if (!playInputAllowed()) return;
  sendBridgeCommand(Json{{"type", "pointerbutton"}, {"button", button}, {"pressed", pressed}});
}

void WebxrBrowserState::forwardPointerWheel(double deltaY) {
  if (!playInputAllowed() || deltaY == 0) return;
  sendBridgeCommand(Json{{"type", "pointerwheel"}, {"deltaY", deltaY}});
}

bool WebxrBrowserState::pointerCatcherShown() const {
  return playModeActive_ && !(config_.controller && config_.controller->enabled());
}

void WebxrBrowserState::pointerCatcherPressed(bool primary, bool secondary) {
  if (primary) forwardPointerButton(0, true);
  if (secondary) forwardPointerButton(2, true);
}

void WebxrBrowserState::pointerCatcherReleased(bool primary, bool secondary) {
  if (!primary) forwardPointerButton(0, false);
  if (!secondary) forwardPointerButton(2, false);
}

void WebxrBrowserState::pointerCatcherWheel(double deltaY) { forwardPointerWheel(deltaY); }

bool WebxrBrowserState::handleKeyEvent(QKeyEvent* event) {
  const bool down = event->type() == QEvent::KeyPress;
  if (down && event->key() == Qt::Key_Escape &&
      (pointerLockSession_ || playModeActive_ || playModePending_ || sessionActive_ ||
       immersivePresentationActive_ || pageFullscreen_)) {
    QTimer::singleShot(0, this, [this] { exitImmersiveFromEscape(); });
    return true;
  }
  if (!(playModeActive_ && sessionActive_ && bridgeReady_)) return false;
  if (textInputFocused()) return false;
  const auto code = WebxrDomKey::fromLogicalKey(event->key(), event->nativeVirtualKey());
  if (!code || !bindings_.allKeyCodes().contains(*code)) return false;
  if (event->isAutoRepeat()) return false;
  forwardKey(*code, down);
  return true;
}

void WebxrBrowserState::exitImmersiveFromEscape() {
  if (disposed_) return;
  if (playModeActive_ || playModePending_ || pointerLockSession_) setPlayModeLocked(false);
  runInPage(tabs_.activeTabId(), QString::fromLatin1(kExitSnippet));
  presentation_->exitPresentation();
  pageFullscreen_ = false;
  rebuild();
}

void WebxrBrowserState::maybeStartPlayModeForImmersivePresentation() {
  if (!immersivePresentationActive_ || !bridgeReady_ || !sessionActive_ ||
      startingPlayModeForPresentation_ || playModeActive_ || playModePending_)
    return;
  startingPlayModeForPresentation_ = true;
  setPlayModeLocked(true);
  startingPlayModeForPresentation_ = false;
}

void WebxrBrowserState::stopPlayModeForImmersivePresentation() {
  if (playModeActive_ || playModePending_ || pointerLockSession_) setPlayModeLocked(false);
}

}  // namespace app::features::webxr_browser
