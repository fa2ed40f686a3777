#pragma once
// What the app mover reads of the desktop and moves of its own window: the cursor, the displays
// (name, full size, work-area top-left) and the UI main window. `qtScreenInfo` and
// `qtMainWindow` are the Qt backends; tests script fakes.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/services/app_mover.h"

namespace app::features::app_mover {

using services::app_mover::Display;

class ScreenInfo {
 public:
  virtual ~ScreenInfo() = default;
  virtual QPointF cursorPosition() = 0;
  virtual std::vector<Display> displays() = 0;
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  virtual QSize size() = 0;
  virtual QPoint position() = 0;
  virtual void setSize(QSize size) = 0;
  virtual void setPosition(QPoint position) = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
};

/// The cursor and the screens of the Qt application; a screen's work-area top-left and its full
/// size.
std::shared_ptr<ScreenInfo> qtScreenInfo();
/// The app's main window (the window manager's).
std::shared_ptr<MainWindow> qtMainWindow();

}  // namespace app::features::app_mover
