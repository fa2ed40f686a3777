#include "app/features/app_mover/screen_info.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include "app/core/window_manager.h"

namespace app::features::app_mover {
namespace {

class QtScreenInfo final : public ScreenInfo {
 public:
  QPointF cursorPosition() override { return QCursor::pos(); }
  std::vector<Display> displays() override {
    std::vector<Display> out;
    for (const QScreen* screen : QGuiApplication::screens()) {
      Display display;
      if (!screen->name().isEmpty()) display.name = screen->name();
      display.width = screen->geometry().width();
      display.height = screen->geometry().height();
      display.visiblePosition = QPointF(screen->availableGeometry().topLeft());
      out.push_back(std::move(display));
    }
    return out;
  }
};

class QtMainWindow final : public MainWindow {
 public:
  QSize size() override { return window() ? window()->size() : QSize(); }
  // The frame's top-left, as the window manager's position is set.
  QPoint position() override { return window() ? window()->framePosition() : QPoint(); }
  void setSize(QSize size) override {
    if (window()) window()->resize(size);
  }
  void setPosition(QPoint position) override {
    core::WindowManager::shared().set_position(position);
  }
  void show() override { core::WindowManager::shared().show(); }
  void focus() override { core::WindowManager::shared().focus(); }

 private:
  static QQuickWindow* window() { return core::WindowManager::shared().window(); }
};

}  // namespace

std::shared_ptr<ScreenInfo> qtScreenInfo() { return std::make_shared<QtScreenInfo>(); }
std::shared_ptr<MainWindow> qtMainWindow() { return std::make_shared<QtMainWindow>(); }

}  // namespace app::features::app_mover
