#pragma once
// An Xvfb server of the test's own, on a display number the server picks itself (-displayfd),
// stopped by its process id when the object goes.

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

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer();

  /// The display name, such as ":3".
  const std::string& display() const { return display_; }
  /// The server's process, for a benchmark that reads its CPU time.
  pid_t pid() const { return pid_; }

 private:
  explicit XvfbServer(pid_t pid) : pid_(pid) {}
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
