#include "app/core/window_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

#include "app/core/locator.h"

namespace app::core {

WindowManager& WindowManager::shared() {
  return Locator::instance().get_or_add<WindowManager>(
      QStringLiteral("WindowManager"), [] { return std::make_unique<WindowManager>(); });
}

void WindowManager::attach(QQuickWindow* window) {
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window_) window_->installEventFilter(this);
}

bool WindowManager::ready_to_show() {
  if (!window_) return false;
  const auto state = window_->windowStates();
  if (state & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) {
    window_->setWindowStates(Qt::WindowNoState);
  }
  return true;
}

void WindowManager::show() {
  if (window_) window_->show();
}

void WindowManager::hide() {
  if (window_) window_->hide();
}

void WindowManager::focus() {
  if (!window_) return;
  window_->raise();
  window_->requestActivate();
}

void WindowManager::set_title(const QString& title) {
  if (window_) window_->setTitle(title);
}

// The frame's size and position: a window placed by its inner area would leave its title bar
// above the screen under a window manager that keeps that area where it was asked for.
QSize WindowManager::size() const { return window_ ? window_->frameGeometry().size() : QSize(); }

void WindowManager::set_position(QPoint position) {
  if (window_) window_->setFramePosition(position);
}

void WindowManager::restore() {
  if (!window_) return;
  window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
  window_->show();
}

void WindowManager::set_always_on_top(bool on) {
  if (window_) window_->setFlag(Qt::WindowStaysOnTopHint, on);
}

void WindowManager::destroy() {
  if (window_) {
    window_->removeEventFilter(this);
    window_->destroy();
  }
  QCoreApplication::exit(0);
}

void WindowManager::bring_to_front() {
  if (!window_) return;
  const auto state = window_->windowStates();
  if (state & Qt::WindowMinimized) {
    window_->setWindowStates(state & ~Qt::WindowMinimized);
    window_->show();
  } else if (state & Qt::WindowMaximized) {
    window_->showMaximized();
  } else {
    window_->showNormal();
  }
  focus();
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && prevent_close_) {
    event->ignore();
    Q_EMIT closeRequested();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace app::core
