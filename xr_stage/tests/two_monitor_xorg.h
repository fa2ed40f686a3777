#pragma once
// The scripts' own X server with two monitors (scripts/lib/x_display.sh, start_two_monitors):
// DUMMY0 at the left and DUMMY1 at the right, 1920 x 1080 each. Stopped by its process id.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "shared/common_kox/data/rendering_window.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"

namespace xr_stage {

/// The glasses' monitor of that server as the renderer's start record names it: DUMMY1,
/// 1920 x 1080, right of DUMMY0.
inline common_kox::data::RenderingWindow glasses_monitor() {
  common_kox::data::RenderingWindow glasses;
  glasses.name = glasses.friendly_name = "DUMMY1";
  glasses.x = 1920;
  glasses.width = 1920;
  glasses.height = 1080;
  glasses.scale_factor = 1.0;
  return glasses;
}

class TwoMonitorXorg {
 public:
  /// Starts it with its files in `folder` (made private); `running()` says whether it did.
  explicit TwoMonitorXorg(const std::filesystem::path& folder) {
    using namespace std::chrono_literals;
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    test_support::ChildProcess start("/bin/bash",
                                     {"-c",
                                      "source \"$0\"; private_dir=\"$1\"; start_two_monitors || "
                                      "exit 1; echo \"$DISPLAY $x_pid\"",
                                      X_DISPLAY_SCRIPT, folder.string()},
                                     {{"DISPLAY", ""}});
    const auto status = start.wait(30s);
    std::istringstream said(start.out());
    said >> display_ >> pid_;
    if (status != std::optional<int>(0) || pid_ <= 0) {
      error_ = start.err();
      display_.clear();
      pid_ = 0;
    }
  }
  ~TwoMonitorXorg() {
    using namespace std::chrono_literals;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!test_support::eventually([&] { return ::kill(pid_, 0) != 0; }, 5s)) ::kill(pid_, SIGKILL);
  }
  TwoMonitorXorg(const TwoMonitorXorg&) = delete;
  TwoMonitorXorg& operator=(const TwoMonitorXorg&) = delete;

  bool running() const { return pid_ > 0; }
  /// The display name, such as ":3"; empty when it did not start.
  const std::string& display() const { return display_; }
  /// Why it did not start.
  const std::string& error() const { return error_; }

 private:
  std::string display_;
  std::string error_;
  pid_t pid_ = 0;
};

}  // namespace xr_stage
