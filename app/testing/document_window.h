#pragma once
// A screen of the app in a window of its own for tests, given as a whole QML document so that a
// test can hand the screen a controller it made (a context property): drawn and saved with the
// shared screen-test helpers.

#include <QCoreApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

#include "app/core/l10n/s.h"
#include "app/testing/quick_screens.h"
#include "shared/test_support/eventually.h"

namespace app::testing {

class DocumentWindow {
 public:
  DocumentWindow() {
    if (!core::l10n::S::instance().has_current())
      core::l10n::S::instance().preheat(QStringLiteral("en"));
  }

  QQmlContext& context() { return *engine_.rootContext(); }

  /// Loads `qml` (an AppWindow document); false when it has no window or is not shown.
  bool load(const QByteArray& qml) {
    window_ = load_window(engine_, qml.constData());
    return window_ != nullptr && until([this] { return window_->isExposed(); });
  }
  QQuickWindow& window() { return *window_; }
  /// The first item named `name` in the window's item tree (delegates of views included).
  QQuickItem* find(const char* name) { return find_item(window_, QString::fromLatin1(name)); }

  /// Runs the event loop until `ready` holds (a few seconds at most).
  static bool until(const std::function<bool()>& ready) {
    return test_support::eventually([&] {
      QCoreApplication::processEvents();
      return ready();
    });
  }

  /// Lets pending layout and drawing happen, then saves the window as `name`.png in the
  /// screenshots folder; false when that failed.
  bool save(const QString& name) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return window_->grabWindow().save(screenshot_folder() + "/" + name + ".png");
  }

 private:
  QQmlApplicationEngine engine_;
  QQuickWindow* window_ = nullptr;
};

}  // namespace app::testing
