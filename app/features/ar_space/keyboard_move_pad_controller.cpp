#include "app/features/ar_space/keyboard_move_pad_controller.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include "app/features/ar_space/pointer_lock.h"
#include "app/features/ar_space/renderer_key_codes.h"

namespace app::features::ar_space {
namespace {

QString physical_key(const QKeyEvent& event, const QString& name) {
  if (event.nativeScanCode() != 0) return QStringLiteral("scan:%1").arg(event.nativeScanCode());
  return name;
}

}  // namespace

KeyboardMovePadController::KeyboardMovePadController(QObject* parent) : QObject(parent) {}

KeyboardMovePadController::~KeyboardMovePadController() {
  if (filtering_) QCoreApplication::instance()->removeEventFilter(this);
  if (locked_) pointer_lock().cancel();
  if (active_) pointer_lock().showPointer();
  // Released without signals: nobody listens to a pad that is going away.
}

void KeyboardMovePadController::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Q_EMIT enabledChanged();
  if (!enabled_ && active_) deactivate();
}

void KeyboardMovePadController::toggleCapture() {
  if (enabled_ && !active_) activate();
}

void KeyboardMovePadController::activate() {
  if (active_) return;
  QCoreApplication::instance()->installEventFilter(this);
  filtering_ = true;
  QPointer<KeyboardMovePadController> self(this);
  if (!pointer_lock().start([self] {
        if (self) self->deactivate();
      })) {
    QCoreApplication::instance()->removeEventFilter(this);
    filtering_ = false;
    return;
  }
  locked_ = true;
  active_ = true;
  Q_EMIT activeChanged();
}

void KeyboardMovePadController::deactivate() {
  if (!active_ && held_order_.isEmpty() && !locked_) return;
  // The handler goes first, so that the key-up of Escape reaches the UI as usual.
  if (filtering_) {
    QCoreApplication::instance()->removeEventFilter(this);
    filtering_ = false;
  }
  if (locked_) {
    locked_ = false;
    pointer_lock().cancel();
  }
  pointer_lock().showPointer();
  releaseAllKeys();
  if (active_) {
    active_ = false;
    Q_EMIT activeChanged();
  }
  Q_EMIT captureEnded();
}

void KeyboardMovePadController::releaseAllKeys() {
  const QStringList names = std::exchange(held_order_, {});
  held_by_key_.clear();
  for (const auto& name : names) Q_EMIT key(name, false);
}

bool KeyboardMovePadController::eventFilter(QObject* watched, QEvent* event) {
  if (!active_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
    return QObject::eventFilter(watched, event);
  }
  auto* key_event = static_cast<QKeyEvent*>(event);
  if (key_event->isAutoRepeat()) return false;
  // Qt hands one key event to the window and then to the focused item; only the first counts.
  if (!watched->isWindowType()) return true;
  const bool down = event->type() == QEvent::KeyPress;
  if (down && key_event->key() == Qt::Key_Escape) {
    deactivate();
    return true;
  }
  const auto name =
      renderer_key_code({key_event->key(), key_event->modifiers().testFlag(Qt::KeypadModifier),
                         key_event->nativeVirtualKey()});
  if (down) {
    if (!name) return true;
    const QString physical = physical_key(*key_event, *name);
    if (held_by_key_.contains(physical) || held_order_.contains(*name)) return true;
    held_by_key_.insert(physical, *name);
    held_order_.push_back(*name);
    Q_EMIT key(*name, true);
    return true;
  }
  const QString physical = physical_key(*key_event, name.value_or(QString()));
  const auto it = held_by_key_.find(physical);
  if (it == held_by_key_.end()) return true;
  const QString pressed_as = it.value();
  held_by_key_.erase(it);
  held_order_.removeOne(pressed_as);
  Q_EMIT key(pressed_as, false);
  return true;
}

}  // namespace app::features::ar_space
