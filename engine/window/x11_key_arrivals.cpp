#include "engine/window/x11_key_arrivals.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include <xkbcommon/xkbcommon.h>

// Last: Xlib's macros would clash with other names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace engine::window {
namespace {

// Presses kept that nobody took, as of a window that lost its GLFW events.
constexpr std::size_t kKeptPresses = 64;
// How long a taker waits for a press the server sent to both connections at once.
constexpr auto kArrivalWait = std::chrono::milliseconds(100);

::Display* x(void* display) { return static_cast<::Display*>(display); }

}  // namespace

std::unique_ptr<X11KeyArrivals> X11KeyArrivals::watch(const char* display_name,
                                                      unsigned long window) {
  ::Display* d = XOpenDisplay(display_name);
  if (!d) return nullptr;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    XCloseDisplay(d);
    return nullptr;
  }
  // Key events go to every connection that asks for them, GLFW's and this one alike.
  XSelectInput(d, window, KeyPressMask);
  XFlush(d);
  auto arrivals = std::unique_ptr<X11KeyArrivals>(new X11KeyArrivals(d, pipe_fds[0], pipe_fds[1]));
  arrivals->thread_ = std::thread([a = arrivals.get()] { a->run(); });
  return arrivals;
}

X11KeyArrivals::X11KeyArrivals(void* display, int wake_fd, int wake_write_fd)
    : display_(display), wake_fd_(wake_fd), wake_write_fd_(wake_write_fd) {}

X11KeyArrivals::~X11KeyArrivals() {
  const char stop = 1;
  (void)::write(wake_write_fd_, &stop, 1);
  if (thread_.joinable()) thread_.join();
  XCloseDisplay(x(display_));
  ::close(wake_fd_);
  ::close(wake_write_fd_);
}

void X11KeyArrivals::run() {
  ::Display* d = x(display_);
  pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
      } else if (event.type == KeyPress) {
        // Looked up now, with the keymap as it is while the press is new.
        KeySym keysym = NoSymbol;
        char bytes[16];
        XLookupString(&event.xkey, bytes, sizeof bytes, &keysym, nullptr);
        const auto character = static_cast<char32_t>(xkb_keysym_to_utf32(keysym));
        std::lock_guard lock(mutex_);
        presses_.push_back({event.xkey.keycode, character});
        if (presses_.size() > kKeptPresses) presses_.pop_front();
        arrived_.notify_all();
      }
    }
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    if (fds[0].revents & (POLLHUP | POLLERR)) return;
  }
}

std::optional<char32_t> X11KeyArrivals::take(std::uint32_t keycode) {
  std::unique_lock lock(mutex_);
  const auto find = [&] {
    while (!presses_.empty() && presses_.front().keycode != keycode) presses_.pop_front();
    return !presses_.empty();
  };
  if (!arrived_.wait_for(lock, kArrivalWait, find)) return std::nullopt;
  const char32_t character = presses_.front().character;
  presses_.pop_front();
  return character;
}

}  // namespace engine::window
