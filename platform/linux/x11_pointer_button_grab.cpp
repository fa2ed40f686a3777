#include "platform/linux/x11_pointer_button_grab.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/linux/xcb_root.h"

namespace platform::x11 {
namespace {

constexpr std::uint8_t kBadAccess = 10;
constexpr auto kPollTimeout = 100;  // ms: how soon the reader sees a stop or a silent owner
constexpr std::uint16_t kButtonEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE;

// X buttons 4 and 5 are the vertical wheel (4 away from the user); 6 and 7, the horizontal
// wheel, stay with the desktop.
constexpr std::array<xcb_button_t, 7> kGrabbedButtons{1, 2, 3, 4, 5, 8, 9};

std::optional<PointerButtonEvent> event_of(xcb_button_t button, bool pressed) {
  using Kind = PointerButtonEvent::Kind;
  switch (button) {
    case 1:
      return PointerButtonEvent{Kind::Button, 0, pressed};
    case 2:
      return PointerButtonEvent{Kind::Button, 1, pressed};
    case 3:
      return PointerButtonEvent{Kind::Button, 2, pressed};
    case 8:
      return PointerButtonEvent{Kind::Button, 3, pressed};
    case 9:
      return PointerButtonEvent{Kind::Button, 4, pressed};
    // A wheel step is a press and release pair; the press alone is the step.
    case 4:
      return pressed ? std::optional(PointerButtonEvent{Kind::Wheel, 0, false, -100.0})
                     : std::nullopt;
    case 5:
      return pressed ? std::optional(PointerButtonEvent{Kind::Wheel, 0, false, 100.0})
                     : std::nullopt;
    default:
      return std::nullopt;
  }
}

class X11PointerButtonGrab final : public PointerButtonGrab {
 public:
  explicit X11PointerButtonGrab(std::chrono::milliseconds watchdog) : watchdog_(watchdog) {}

  ~X11PointerButtonGrab() override {
    if (reader_.joinable()) {
      reader_.request_stop();
      reader_.join();
    }
    if (connection_ != nullptr) {
      ungrab();
      xcb_disconnect(connection_);
    }
  }

  Result<void> grab(Handler handler) override {
    std::lock_guard lock(mutex_);
    if (auto connected = connect(); !connected) return connected;
    last_alive_ = Clock::now();
    if (!held_) {
      if (auto taken = take(); !taken) return taken;
    }
    handler_ = std::move(handler);
    wanted_ = true;
    return {};
  }

  void release() override {
    {
      std::lock_guard lock(mutex_);
      wanted_ = false;
      handler_ = nullptr;
      if (held_) ungrab();
    }
    // An event taken before the release has been handled once this lock is had.
    std::lock_guard dispatching(dispatch_mutex_);
  }

  bool grabbed() const override {
    std::lock_guard lock(mutex_);
    return held_;
  }

  void keep_alive() override {
    std::lock_guard lock(mutex_);
    last_alive_ = Clock::now();
  }

 private:
  using Clock = std::chrono::steady_clock;

  Result<void> connect() {
    if (connection_ != nullptr) {
      if (xcb_connection_has_error(connection_) == 0) return {};
      return fail(ErrorKind::Failed, "the connection to the X server is broken");
    }
    auto opened = connect_to_root("grabbing the pointer buttons needs an X display");
    if (!opened) return tl::unexpected(opened.error());
    connection_ = opened->connection;
    root_ = opened->root;
    reader_ = std::jthread([this](std::stop_token stop) { read_events(stop); });
    return {};
  }

  // Every button or none: a refusal gives back what was taken.
  Result<void> take() {
    std::vector<xcb_button_t> taken;
    for (const auto button : kGrabbedButtons) {
      const auto cookie = xcb_grab_button_checked(connection_, 0, root_, kButtonEvents,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                  XCB_NONE, XCB_NONE, button, XCB_MOD_MASK_ANY);
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        const auto code = error->error_code;
        std::free(error);
        for (const auto b : taken) xcb_ungrab_button(connection_, b, root_, XCB_MOD_MASK_ANY);
        xcb_flush(connection_);
        if (code == kBadAccess) {
          return fail(ErrorKind::Busy, "another program holds a mouse button");
        }
        return fail(ErrorKind::Failed,
                    fmt::format("the X server refused the grab (error {})", code));
      }
      taken.push_back(button);
    }
    held_ = true;
    return {};
  }

  void ungrab() {
    for (const auto button : kGrabbedButtons) {
      xcb_ungrab_button(connection_, button, root_, XCB_MOD_MASK_ANY);
    }
    // A button held down right now keeps an active grab until its release: end that too.
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    held_ = false;
  }

  // Lets go while the owner is silent and takes the buttons again once it speaks.
  void watch() {
    if (!wanted_) return;
    const bool silent = Clock::now() - last_alive_ > watchdog_;
    if (silent && held_) {
      ungrab();
    } else if (!silent && !held_) {
      (void)take();
    }
  }

  void read_events(const std::stop_token& stop) {
    const int fd = xcb_get_file_descriptor(connection_);
    while (!stop.stop_requested()) {
      pollfd pfd{fd, POLLIN, 0};
      ::poll(&pfd, 1, kPollTimeout);
      std::vector<PointerButtonEvent> events;
      Handler handler;
      std::unique_lock dispatching(dispatch_mutex_);
      {
        std::lock_guard lock(mutex_);
        if (xcb_connection_has_error(connection_) != 0) return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
          const auto type = event->response_type & 0x7f;
          if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
            const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (auto e = event_of(button->detail, type == XCB_BUTTON_PRESS)) events.push_back(*e);
          }
          std::free(event);
        }
        watch();
        handler = handler_;
      }
      if (handler) {
        for (const auto& event : events) handler(event);
      }
    }
  }

  const std::chrono::milliseconds watchdog_;
  mutable std::mutex mutex_;
  std::mutex dispatch_mutex_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  bool wanted_ = false;
  bool held_ = false;
  Clock::time_point last_alive_ = Clock::now();
  Handler handler_;
  std::jthread reader_;
};

}  // namespace

std::shared_ptr<PointerButtonGrab> make_pointer_button_grab(std::chrono::milliseconds watchdog) {
  return std::make_shared<X11PointerButtonGrab>(watchdog);
}

}  // namespace platform::x11
