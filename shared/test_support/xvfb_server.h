#pragma once
// An X server of the test's own (Xvfb, or Xorg with the dummy driver), on a display number the
// server picks itself (-displayfd), stopped by its process id when the object goes.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

/// Whether an executable named `program` is on the PATH.
bool on_path(const std::string& program);

class XvfbServer {
 public:
  /// Whether an Xvfb executable is on the PATH.
  static bool installed();

  /// Starts Xvfb with one screen of `geometry` and the `extra` arguments (such as "-extension",
  /// "MIT-SHM" to switch one off); null when it does not accept connections within 10 s.
  static std::unique_ptr<XvfbServer> start(const std::string& geometry = "1920x1080x24",
                                           const std::vector<std::string>& extra = {});

  /// Whether Xorg and its dummy video driver are installed.
  static bool dummy_xorg_installed();
  /// Starts Xorg with the dummy video driver instead, which offers 16 RandR outputs (one
  /// connected at 1920x1080, the others spare); its configuration and log are written to
  /// `folder`. Null when it does not accept connections within 10 s.
  static std::unique_ptr<XvfbServer> start_dummy_xorg(const std::string& folder);

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer();

  /// The display name, such as ":3".
  const std::string& display() const { return display_; }
  /// The server's process, for a benchmark that reads its CPU time.
  pid_t pid() const { return pid_; }

 private:
  explicit XvfbServer(pid_t pid) : pid_(pid) {}
  // Runs `args` (the server's own -displayfd added) and waits for its display number.
  static std::unique_ptr<XvfbServer> spawn(std::vector<std::string> args);
  pid_t pid_ = 0;
  std::string display_;
};

/// While it lives, DISPLAY names `server` and XDG_RUNTIME_DIR is a private folder of its own;
/// both are restored afterwards.
class DisplayEnvironment {
 public:
  explicit DisplayEnvironment(const XvfbServer& server);
  ~DisplayEnvironment();
  DisplayEnvironment(const DisplayEnvironment&) = delete;
  DisplayEnvironment& operator=(const DisplayEnvironment&) = delete;

 private:
  std::optional<std::string> previous_display_;
  std::optional<std::string> previous_runtime_;
  std::string runtime_dir_;
};

}  // namespace test_support
