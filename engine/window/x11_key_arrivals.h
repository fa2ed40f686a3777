#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace engine::window {

/// What each key pressed in an X window typed, read the moment the press arrives. GLFW reads
/// the character only when the loop takes its events, once a frame; a typing tool that binds a
/// spare keycode for one character may have bound it to the next one by then.
class X11KeyArrivals {
 public:
  /// Watches `window` on the X display `display_name`; none where the display does not open.
  static std::unique_ptr<X11KeyArrivals> watch(const char* display_name, unsigned long window);
  ~X11KeyArrivals();
  X11KeyArrivals(const X11KeyArrivals&) = delete;
  X11KeyArrivals& operator=(const X11KeyArrivals&) = delete;

  /// The character (0 for none, as for a dead key) the oldest press of `keycode` not yet taken
  /// typed; presses of other keys before it are dropped. None when no such press arrived.
  std::optional<char32_t> take(std::uint32_t keycode);

 private:
  struct Press {
    std::uint32_t keycode;
    char32_t character;
  };
  X11KeyArrivals(void* display, int wake_fd, int wake_write_fd);
  void run();

  void* display_;
  int wake_fd_;
  int wake_write_fd_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Press> presses_;
  std::thread thread_;
};

}  // namespace engine::window
