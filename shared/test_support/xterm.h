#pragma once
// A default xterm on the test's X server: its resources untouched, so that it ignores sent
// events as a user's xterm does. Its shell starts in a folder of the test's, where typed commands
// leave files to look for. Stopped by its process id when the object goes.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace test_support {

class Xterm {
 public:
  /// Whether xterm, and xdotool that finds its window, are on the PATH.
  static bool installed();
  /// Starts one titled `title` on $DISPLAY, 80 x 10 characters at the screen's top-left corner;
  /// null when it cannot be started.
  static std::unique_ptr<Xterm> start(const std::string& title,
                                      const std::filesystem::path& folder);

  Xterm(const Xterm&) = delete;
  Xterm& operator=(const Xterm&) = delete;
  ~Xterm();

  /// Its top-level window once it is shown; 0 when it is not shown within `limit`.
  unsigned long window(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  Xterm(pid_t pid, std::string title) : pid_(pid), title_(std::move(title)) {}
  pid_t pid_ = 0;
  std::string title_;
};

}  // namespace test_support
