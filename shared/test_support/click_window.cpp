#include "shared/test_support/click_window.h"

#include <poll.h>

#include <X11/Xlib.h>

namespace test_support {

struct ClickWindow::Connection {
  ::Display* display = nullptr;
  ::Window window = 0;

  std::optional<Click> next(int type, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == type) return Click{e.xbutton.x, e.xbutton.y, e.xbutton.button};
      }
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      poll(&p, 1, 50);
    }
    return std::nullopt;
  }
};

ClickWindow::ClickWindow(const std::string& display, int x, int y, int width, int height,
                         const std::string& title)
    : c_(std::make_unique<Connection>()) {
  c_->display = XOpenDisplay(display.c_str());
  if (!c_->display) return;
  const int screen = DefaultScreen(c_->display);
  c_->window =
      XCreateSimpleWindow(c_->display, RootWindow(c_->display, screen), x, y,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                          BlackPixel(c_->display, screen), WhitePixel(c_->display, screen));
  XSelectInput(c_->display, c_->window, ButtonPressMask | ButtonReleaseMask);
  XStoreName(c_->display, c_->window, title.c_str());
  XMapWindow(c_->display, c_->window);
  XSync(c_->display, False);
}

ClickWindow::~ClickWindow() {
  if (c_->display) XCloseDisplay(c_->display);
}

bool ClickWindow::ok() const { return c_->display != nullptr; }

unsigned long ClickWindow::id() const { return c_->window; }

std::optional<ClickWindow::Click> ClickWindow::next_press(std::chrono::milliseconds limit) {
  return c_->next(ButtonPress, limit);
}

std::optional<ClickWindow::Click> ClickWindow::next_release(std::chrono::milliseconds limit) {
  return c_->next(ButtonRelease, limit);
}

}  // namespace test_support
