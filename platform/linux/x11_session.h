#pragma once
// One short-lived connection to the X display for one call of an X11 backend, used by one
// thread, with X errors trapped into values (Xlib's default handler would end the process).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace platform::x11 {

/// Routes X errors, once for the process, to a slot of the thread whose request failed (Xlib's
/// default handler would end the process). Every X11 backend here shares it, so none takes
/// another's errors and none puts back a handler that exits.
void install_error_trap();
/// The first X error of this thread since the last call, 0 when none (no round trip).
int take_thread_error();

class Session {
 public:
  /// Connects to $DISPLAY; `ok()` is false when that fails.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return display_ != nullptr; }
  ::Display* display() const { return display_; }
  ::Window root() const { return root_; }
  Atom atom(const char* name);

  /// The first X error since the last call (0 when none), after a round trip.
  int take_error();

  /// A property as 32-bit items (Xlib hands them out as longs); none when absent or not of
  /// `type` (AnyPropertyType accepts all). At most `max_items` are read.
  std::optional<std::vector<unsigned long>> cardinals(::Window window, const char* name, Atom type,
                                                      long max_items = 4096);
  /// A text property in UTF-8 (UTF8_STRING) or Latin-1 (STRING); none when absent.
  std::optional<std::string> text(::Window window, const char* name);
  /// Whether a running window manager announces itself: the root's _NET_SUPPORTING_WM_CHECK
  /// names a live window that names itself the same way. One that ended leaves the root's
  /// properties behind. Errors of earlier requests are kept for `take_error`.
  bool window_manager_alive();
  /// Whether a running window manager announces the atom in _NET_SUPPORTED.
  bool supported(const char* name);
  /// Sends a client message of format 32 to the root window, as EWMH asks of clients.
  void send_to_root(::Window window, const char* type, const long (&data)[5]);

 private:
  ::Display* display_ = nullptr;
  ::Window root_ = 0;
};

}  // namespace platform::x11
