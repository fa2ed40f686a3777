#pragma once
// WindowPlugin: window and monitor entities on a platform backend.
//
// Frame: in First the backend's events become messages (WindowCloseRequested, CursorMoved, the
// input messages, ...) and updates of the Window and Monitor components; in Last windows whose
// close was requested are closed, windows whose entity is gone are destroyed, new window entities
// are opened and every changed setting is applied. So a close request stays readable, with its
// window entity alive, for the whole frame in which it arrives.

#include <functional>
#include <memory>
#include <optional>

#include "engine/app/app.h"
#include "engine/window/backend.h"
#include "engine/window/window.h"

namespace engine::window {

/// When closing windows ends the app. An app that never had a window does not end for lack of one.
enum class ExitCondition { OnPrimaryClosed, OnAllClosed, DontExit };

/// Makes the backend when the plugin is built.
using BackendFactory = std::function<std::shared_ptr<WindowBackend>()>;

/// The app's window backend (a resource inserted by WindowPlugin).
struct WindowBackendResource {
  std::shared_ptr<WindowBackend> backend;
};

/// The platform window that belongs to a window entity; present while it is open.
struct BackendWindow {
  BackendWindowId id = 0;
};

class WindowPlugin : public app::Plugin {
 public:
  void build(app::App& app) override;

  /// The primary window opened at start; none opens no window.
  std::optional<Window> primary_window = Window{};
  ExitCondition exit_condition = ExitCondition::OnPrimaryClosed;
  /// Close a window when the user asks; otherwise only the WindowCloseRequested message is sent.
  bool close_when_requested = true;
  /// Empty: default_window_backend().
  BackendFactory backend;
};

/// GLFW on the X display; a fake desktop without monitors when no display can be opened (logged
/// as a warning). A program whose platform is faked passes its own backend instead.
std::shared_ptr<WindowBackend> default_window_backend();

}  // namespace engine::window
