#include "app/features/webxr_browser/pointer_lock.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include "app/core/locator.h"

namespace app::features::webxr_browser {
namespace {

class QtPointerLock final : public QObject, public PointerLock {
 public:
  bool start(Move move, Ended ended) override {
    stop();
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) {
      for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible()) window = w;
    }
    if (!window) return false;
    window_ = window;
    move_ = std::move(move);
    ended_ = std::move(ended);
    window->setMouseGrabEnabled(true);
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    cursorOverridden_ = true;
    qApp->installEventFilter(this);
    recentre();
    return true;
  }

  void stop() override {
    if (!window_ && !cursorOverridden_) return;
    qApp->removeEventFilter(this);
    if (window_) window_->setMouseGrabEnabled(false);
    window_ = nullptr;
    if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
    cursorOverridden_ = false;
    move_ = nullptr;
    ended_ = nullptr;
  }

  bool locked() const override { return window_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!window_) {
      if (auto ended = ended_) {
        stop();
        ended();
      }
      return false;
    }
    if (watched != window_ || event->type() != QEvent::MouseMove) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF delta = mouse->position() - centre();
    // The warp back to the centre comes in as a move of its own, of nothing.
    if (!delta.isNull()) {
      if (auto move = move_) move(delta.x(), delta.y());
      recentre();
    }
    return true;
  }

 private:
  QPointF centre() const { return QPointF(window_->width() / 2, window_->height() / 2); }
  void recentre() { QCursor::setPos(window_->mapToGlobal(centre().toPoint())); }

  QPointer<QWindow> window_;
  Move move_;
  Ended ended_;
  bool cursorOverridden_ = false;
};

// The process's lock; the locator holds it.
struct CurrentLock {
  std::shared_ptr<PointerLock> lock;
};

std::shared_ptr<PointerLock>& slot() {
  return core::Locator::instance()
      .get_or_add<CurrentLock>(QStringLiteral("PlayModePointerLock"),
                               [] { return std::make_shared<CurrentLock>(); })
      .lock;
}

}  // namespace

std::shared_ptr<PointerLock> pointer_lock() {
  if (!slot()) slot() = std::make_shared<QtPointerLock>();
  return slot();
}

std::shared_ptr<PointerLock> set_pointer_lock(std::shared_ptr<PointerLock> lock) {
  auto before = std::move(slot());
  slot() = std::move(lock);
  return before;
}

}  // namespace app::features::webxr_browser
