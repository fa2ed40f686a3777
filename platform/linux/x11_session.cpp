#include "platform/linux/x11_session.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include <X11/Xatom.h>

namespace platform::x11 {
namespace {

// The error handler is process-wide and set once; each thread keeps its own first error, as
// Xlib calls the handler on the thread whose request failed (one display per thread).
thread_local int g_error = 0;

int trap(::Display*, XErrorEvent* event) {
  if (g_error == 0) g_error = event->error_code;
  return 0;
}

}  // namespace

void install_error_trap() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(trap); });
}

int take_thread_error() { return std::exchange(g_error, 0); }

Session::Session() {
  install_error_trap();
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  root_ = DefaultRootWindow(display_);
  g_error = 0;
}

Session::~Session() {
  if (display_ != nullptr) {
    XSync(display_, False);
    g_error = 0;
    XCloseDisplay(display_);
  }
}

Atom Session::atom(const char* name) { return XInternAtom(display_, name, False); }

int Session::take_error() {
  XSync(display_, False);
  return std::exchange(g_error, 0);
}

std::optional<std::vector<unsigned long>> Session::cardinals(::Window window, const char* name,
                                                             Atom type, long max_items) {
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display_, window, atom(name), 0, max_items, False, type,
                                        &actual_type, &format, &count, &after, &data);
  if (status != Success || data == nullptr || format != 32 || actual_type == 0) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  // Format 32 items come as longs, whatever the width of long.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  std::vector<unsigned long> result(items, items + count);
  XFree(data);
  return result;
}

std::optional<std::string> Session::text(::Window window, const char* name) {
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display_, window, atom(name), 0, 4096, False, AnyPropertyType,
                         &actual_type, &format, &count, &after, &data);
  if (status != Success || data == nullptr || format != 8) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  std::string raw(reinterpret_cast<const char*>(data), count);
  XFree(data);
  if (actual_type == XA_STRING) {
    // Latin-1 to UTF-8.
    std::string utf8;
    for (unsigned char c : raw) {
      if (c < 0x80) {
        utf8.push_back(static_cast<char>(c));
      } else {
        utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return utf8;
  }
  return raw;
}

bool Session::window_manager_alive() {
  const int earlier = take_error();
  bool alive = false;
  if (auto named = cardinals(root_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
      named && !named->empty()) {
    const ::Window check = (*named)[0];
    auto own = cardinals(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    alive = take_error() == 0 && own && !own->empty() && (*own)[0] == check;
  }
  if (earlier != 0) g_error = earlier;
  return alive;
}

bool Session::supported(const char* name) {
  if (!window_manager_alive()) return false;
  auto atoms = cardinals(root_, "_NET_SUPPORTED", XA_ATOM, 1 << 14);
  if (!atoms) return false;
  const Atom wanted = atom(name);
  return std::find(atoms->begin(), atoms->end(), wanted) != atoms->end();
}

void Session::send_to_root(::Window window, const char* type, const long (&data)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(type);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace platform::x11
