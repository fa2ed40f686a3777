#pragma once
// The application window in fullscreen while a page shows an element fullscreen, and back
// afterwards, without undoing a fullscreen the user had chosen before.

#include <functional>
#include <optional>

namespace app::features::webxr_browser {

/// The window the presentation switches; the default one is the application's main window.
class PresentationWindow {
 public:
  virtual ~PresentationWindow() = default;
  /// None when there is no window.
  virtual std::optional<bool> isFullScreen() const = 0;
  virtual bool setFullScreen(bool on) = 0;
};

class WebxrImmersivePresentationHost {
 public:
  explicit WebxrImmersivePresentationHost(PresentationWindow& window) : window_(window) {}

  /// The process's host over the main window.
  static WebxrImmersivePresentationHost& instance();

  void enterPresentation();
  void exitPresentation();
  bool presenting() const { return wasFullScreen_.has_value(); }

 private:
  PresentationWindow& window_;
  std::optional<bool> wasFullScreen_;
};

}  // namespace app::features::webxr_browser
