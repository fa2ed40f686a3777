#include "app/features/webxr_browser/webxr_immersive_presentation.h"

#include <QGuiApplication>
#include <QWindow>

#include "app/core/locator.h"
#include "app/features/webxr_browser/log.h"

namespace app::features::webxr_browser {
namespace {

class MainWindow final : public PresentationWindow {
 public:
  std::optional<bool> isFullScreen() const override {
    QWindow* w = window();
    if (!w) return std::nullopt;
    return w->windowStates().testFlag(Qt::WindowFullScreen);
  }
  bool setFullScreen(bool on) override {
    QWindow* w = window();
    if (!w) return false;
    if (on) {
      w->showFullScreen();
    } else {
      w->showNormal();
    }
    return true;
  }

 private:
  static QWindow* window() {
    if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->isVisible()) return w;
    return nullptr;
  }
};

// The host with the window it switches, as the locator keeps them.
struct MainWindowPresentation {
  MainWindow window;
  WebxrImmersivePresentationHost host{window};
};

}  // namespace

WebxrImmersivePresentationHost& WebxrImmersivePresentationHost::instance() {
  return core::Locator::instance()
      .get_or_add<MainWindowPresentation>(QStringLiteral("WebxrImmersivePresentationHost"),
                                          [] { return std::make_unique<MainWindowPresentation>(); })
      .host;
}

void WebxrImmersivePresentationHost::enterPresentation() {
  if (wasFullScreen_) return;
  const auto full = window_.isFullScreen();
  if (!full) {
    log()->debug(QStringLiteral("Failed to enter immersive window fullscreen: no window"));
    return;
  }
  wasFullScreen_ = *full;
  if (!*full && !window_.setFullScreen(true)) {
    log()->debug(QStringLiteral("Failed to enter immersive window fullscreen: no window"));
    wasFullScreen_.reset();
  }
}

void WebxrImmersivePresentationHost::exitPresentation() {
  const auto was = wasFullScreen_;
  wasFullScreen_.reset();
  if (was && !*was && !window_.setFullScreen(false))
    log()->debug(QStringLiteral("Failed to exit immersive window fullscreen: no window"));
}

}  // namespace app::features::webxr_browser
