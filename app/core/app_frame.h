#pragma once
// The end of the program as the UI owns it: the window does not close by itself; a close request
// hides it, stops the renderer, removes every virtual display, and only then ends the window and
// the program.

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>

#include <QCoro/QCoroTask>

#include "app/core/error.h"

namespace app::core {

class WindowManager;

/// What the close needs of the renderer service layer.
struct CloseServices {
  /// Starts stopping the renderer; the close does not wait for it.
  std::function<void()> stop_renderer;
  std::function<QCoro::Task<Result<std::set<std::uint32_t>>>()> virtual_display_ids;
  std::function<QCoro::Task<Result<void>>()> remove_all_virtual_displays;
};

/// How long the close waits for the clean-up before it ends the program anyway.
inline constexpr std::chrono::milliseconds kCloseCleanupLimit{10000};

class AppFrame : public QObject {
  Q_OBJECT

 public:
  AppFrame(WindowManager& window, CloseServices services,
           std::chrono::milliseconds cleanup_limit = kCloseCleanupLimit, QObject* parent = nullptr);

  /// Turns prevent-close on and handles the window's close event from now on.
  void start();

  /// The close event: hide, stop the renderer, clean up the virtual displays, destroy.
  QCoro::Task<void> on_window_close();

 private:
  QCoro::Task<void> clean_up_virtual_displays();

  WindowManager& window_;
  CloseServices services_;
  std::chrono::milliseconds cleanup_limit_;
  bool closing_ = false;
};

}  // namespace app::core
