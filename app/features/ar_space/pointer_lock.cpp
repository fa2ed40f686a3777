#include "app/features/ar_space/pointer_lock.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include "app/core/locator.h"

namespace app::features::ar_space {
namespace {

class WindowPointerLock : public PointerLock {
 public:
  bool start(std::function<void()>) override {
    QWindow* window = QGuiApplication::focusWindow();
    if (window == nullptr) return false;
    window_ = window;
    // A grab that the system refuses leaves the pointer free; the capture still works.
    (void)window->setMouseGrabEnabled(true);
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    hidden_ = true;
    return true;
  }
  void cancel() override {
    if (window_) (void)window_->setMouseGrabEnabled(false);
    window_.clear();
  }
  void showPointer() override {
    if (!hidden_) return;
    hidden_ = false;
    QGuiApplication::restoreOverrideCursor();
  }

 private:
  QPointer<QWindow> window_;
  bool hidden_ = false;
};

// The process's lock; the locator holds it.
struct CurrentLock {
  std::shared_ptr<PointerLock> lock = std::make_shared<WindowPointerLock>();
};

std::shared_ptr<PointerLock>& current() {
  return core::Locator::instance()
      .get_or_add<CurrentLock>(QStringLiteral("KeyboardPadPointerLock"),
                               [] { return std::make_shared<CurrentLock>(); })
      .lock;
}

}  // namespace

PointerLock& pointer_lock() { return *current(); }

void set_pointer_lock(std::shared_ptr<PointerLock> lock) {
  current() = lock ? std::move(lock) : std::make_shared<WindowPointerLock>();
}

}  // namespace app::features::ar_space
