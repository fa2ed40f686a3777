#pragma once
// A child process that keeps changing a rectangle at the top-left of an X display, over its
// windows (a new colour every `period_us`; a small square every millisecond by default), so
// that captures, which grab only what changed, always have a new picture. Its CPU is its own,
// not the benchmark's.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <X11/Xlib.h>

namespace bench_support {

class ScreenScribbler {
 public:
  explicit ScreenScribbler(const std::string& display, unsigned width = 16, unsigned height = 16,
                           unsigned period_us = 1000) {
    pid_ = fork();
    if (pid_ != 0) return;
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) _exit(1);
    GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
    XSetSubwindowMode(d, gc, IncludeInferiors);  // over the windows too
    for (unsigned long colour = 0;; ++colour) {
      XSetForeground(d, gc, colour * 0x010305ul);
      XFillRectangle(d, DefaultRootWindow(d), gc, 0, 0, width, height);
      XSync(d, False);
      usleep(period_us);
    }
  }
  ~ScreenScribbler() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  ScreenScribbler(const ScreenScribbler&) = delete;
  ScreenScribbler& operator=(const ScreenScribbler&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace bench_support
