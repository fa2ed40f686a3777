#pragma once
// A screenshot test's window of the app's module shown with English texts (see quick_screens.h),
// and a pause that lets it draw.

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>

#include "app/core/l10n/s.h"
#include "app/testing/quick_screens.h"
#include "shared/test_support/eventually.h"

namespace app::testing {

/// Runs the event loop for `time`, so that what the window was told is drawn (spinners too).
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(400)) {
  (void)test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      time);
}

/// Loads `qml` (whose root is a window) into `engine` with English texts and waits until the
/// window is exposed; null when it did not load or show.
inline QQuickWindow* load_offscreen_window(QQmlApplicationEngine& engine, const char* qml) {
  core::l10n::S::instance().preheat(QStringLiteral("en"));
  QQuickWindow* window = load_window(engine, qml);
  if (window == nullptr) return nullptr;
  const bool shown = test_support::eventually([&] {
    QCoreApplication::processEvents();
    return window->isExposed();
  });
  return shown ? window : nullptr;
}

}  // namespace app::testing
