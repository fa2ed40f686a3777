#pragma once
// A plain window of the test's own on an X server, listening for the pointer buttons: it shows
// where a press or release that reached it landed. Closed with its connection when it goes.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace test_support {

class ClickWindow {
 public:
  /// A press or release as the window saw it, at a point of the window.
  struct Click {
    int x = 0;
    int y = 0;
    unsigned button = 0;
  };

  /// Maps a `width` × `height` window at (`x`, `y`) of `display`, named `title`.
  ClickWindow(const std::string& display, int x, int y, int width, int height,
              const std::string& title);
  ~ClickWindow();
  ClickWindow(const ClickWindow&) = delete;
  ClickWindow& operator=(const ClickWindow&) = delete;

  bool ok() const;
  /// The X window id.
  unsigned long id() const;
  /// The next press (or release) that reaches the window within `limit`.
  std::optional<Click> next_press(std::chrono::milliseconds limit = std::chrono::seconds(2));
  std::optional<Click> next_release(std::chrono::milliseconds limit = std::chrono::seconds(2));

 private:
  struct Connection;
  std::unique_ptr<Connection> c_;
};

}  // namespace test_support
