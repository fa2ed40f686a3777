#include "engine/window/x11_key_arrivals.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include <xkbcommon/xkbcommon.h>

// Last: Xlib's macros would clash with other names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace engine::window {
namespace {

// Key events kept that nobody took, as of a window that lost its GLFW events.
constexpr std::size_t kKeptArrivals = 128;
// How long a taker waits for a press the server sent to both connections at once.
constexpr auto kArrivalWait = std::chrono::milliseconds(100);

::Display* x(void* display) { return static_cast<::Display*>(display); }

}  // namespace

std::unique_ptr<X11KeyArrivals> X11KeyArrivals::watch(const char* display_name,
                                                      unsigned long window,
                                                      std::function<void()> wake) {
  ::Display* d = XOpenDisplay(display_name);
  if (!d) return nullptr;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    XCloseDisplay(d);
    return nullptr;
  }
  // Key events go to every connection that asks for them, GLFW's and this one alike. As on
  // GLFW's, a key held down repeats as presses alone, not as release and press pairs.
  XkbSetDetectableAutoRepeat(d, True, nullptr);
  XSelectInput(d, window, KeyPressMask | KeyReleaseMask);
  XFlush(d);
  auto arrivals = std::unique_ptr<X11KeyArrivals>(
      new X11KeyArrivals(d, pipe_fds[0], pipe_fds[1], std::move(wake)));
  arrivals->thread_ = std::thread([a = arrivals.get()] { a->run(); });
  return arrivals;
}

X11KeyArrivals::X11KeyArrivals(void* display, int wake_fd, int wake_write_fd,
                               std::function<void()> wake)
    : display_(display), wake_fd_(wake_fd), wake_write_fd_(wake_write_fd), wake_(std::move(wake)) {}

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
        arrivals_.push_back({event.xkey.keycode, true, character});
        if (arrivals_.size() > kKeptArrivals) arrivals_.pop_front();
        arrived_.notify_all();
      } else if (event.type == KeyRelease) {
        bool dropped_by_glfw = false;
        {
          std::lock_guard lock(mutex_);
          arrivals_.push_back({event.xkey.keycode, false, 0});
          if (arrivals_.size() > kKeptArrivals) arrivals_.pop_front();
          dropped_by_glfw = let_go_.count(event.xkey.keycode) > 0;
        }
        if (dropped_by_glfw && wake_) wake_();
      }
    }
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    if (fds[0].revents & (POLLHUP | POLLERR)) return;
  }
}

void X11KeyArrivals::pop(std::vector<std::uint32_t>& released) {
  const Arrival a = arrivals_.front();
  arrivals_.pop_front();
  // A press GLFW reports itself (and its release after it); a release of a key let go on focus
  // loss is one GLFW drops.
  if (let_go_.erase(a.keycode) > 0 && !a.press) released.push_back(a.keycode);
}

std::optional<char32_t> X11KeyArrivals::take(std::uint32_t keycode,
                                             std::vector<std::uint32_t>& released) {
  std::unique_lock lock(mutex_);
  const auto find = [&] {
    while (!arrivals_.empty() && !(arrivals_.front().press && arrivals_.front().keycode == keycode))
      pop(released);
    return !arrivals_.empty();
  };
  if (!arrived_.wait_for(lock, kArrivalWait, find)) return std::nullopt;
  const char32_t character = arrivals_.front().character;
  pop(released);
  return character;
}

void X11KeyArrivals::let_go_on_focus_loss(std::uint32_t keycode) {
  std::lock_guard lock(mutex_);
  let_go_.insert(keycode);
}

std::vector<std::uint32_t> X11KeyArrivals::take_releases() {
  std::vector<std::uint32_t> released;
  std::lock_guard lock(mutex_);
  while (!arrivals_.empty() && !arrivals_.front().press) pop(released);
  return released;
}

}  // namespace engine::window
