#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace engine::window {

/// What each key pressed in an X window typed, read the moment the press arrives. GLFW reads
/// the character only when the loop takes its events, once a frame; a typing tool that binds a
/// spare keycode for one character may have bound it to the next one by then.
///
/// It also hears the releases GLFW drops: GLFW lets go of every key held as the window loses
/// the keyboard, and then ignores the key's own release when it comes. The focus leaves for a
/// moment for every key handed to another program, so a modifier held across such a key would
/// otherwise never be let go.
class X11KeyArrivals {
 public:
  /// Watches `window` on the X display `display_name`; none where the display does not open.
  /// `wake` is called (from the watching thread) as a release GLFW dropped arrives.
  static std::unique_ptr<X11KeyArrivals> watch(const char* display_name, unsigned long window,
                                               std::function<void()> wake = {});
  ~X11KeyArrivals();
  X11KeyArrivals(const X11KeyArrivals&) = delete;
  X11KeyArrivals& operator=(const X11KeyArrivals&) = delete;

  /// The character (0 for none, as for a dead key) the oldest press of `keycode` not yet taken
  /// typed; presses of other keys before it are dropped. None when no such press arrived.
  /// `released` gets the keys let go on focus loss whose own release came before that press.
  std::optional<char32_t> take(std::uint32_t keycode, std::vector<std::uint32_t>& released);

  /// GLFW let go of `keycode` as the window lost the keyboard, while the key was still down.
  void let_go_on_focus_loss(std::uint32_t keycode);

  /// The keys let go on focus loss whose own release came since, before any press not yet
  /// taken, in order.
  std::vector<std::uint32_t> take_releases();

 private:
  struct Arrival {
    std::uint32_t keycode;
    bool press;
    char32_t character;
  };
  X11KeyArrivals(void* display, int wake_fd, int wake_write_fd, std::function<void()> wake);
  void run();
  // Takes the oldest arrival (the lock held), noting the release of a key let go on focus loss.
  void pop(std::vector<std::uint32_t>& released);

  void* display_;
  int wake_fd_;
  int wake_write_fd_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Arrival> arrivals_;
  std::set<std::uint32_t> let_go_;
  std::thread thread_;
};

}  // namespace engine::window
