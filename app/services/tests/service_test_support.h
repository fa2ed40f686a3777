#pragma once
// What the services' tests share: the app's shared log as written so far (opened once per test
// program, in a private folder), and waiting while the event loop runs.

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include <string>

#include "app/core/logging/logger_service.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::testing {

/// The whole log written so far; every record handed over before the call is in it.
inline std::string app_log() {
  static test_support::TempFolder folder;
  static const bool opened = [] {
    core::logging::initLogger(QString::fromStdString(folder.path().string()));
    return true;
  }();
  (void)opened;
  core::logging::LoggerService::shared().flush();
  return folder.read("orvelxr.log");
}

namespace detail {
// The log is opened as the test program loads, so that no test's records come before it.
inline const bool app_log_opened = (app_log(), true);
}  // namespace detail

/// How many lines of the log end with `text` (the time stamp comes first).
inline int log_lines_ending_with(const std::string& text) {
  const std::string log = app_log();
  int count = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    const auto line = std::string_view(log).substr(start, end - start);
    if (line.size() >= text.size() && line.substr(line.size() - text.size()) == text) ++count;
  }
  return count;
}

/// How often `text` appears anywhere in the log so far.
inline int log_mentions(const std::string& text) {
  const std::string log = app_log();
  int count = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

/// Whether process `pid` exists and has not ended (a zombie has ended).
inline bool process_running(std::int64_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close != std::string::npos && text.compare(close, 3, ") Z") != 0;
}

/// A private home for a run of the real renderer on the fake platform: the XDG folders in a
/// temporary folder (the runtime one 0700), and the program folder "P" the app ships in, with
/// `renderer` in its "binaries".
class RendererHome {
 public:
  explicit RendererHome(const std::filesystem::path& renderer)
      : config_("XDG_CONFIG_HOME", (folder / "config").string()),
        data_("XDG_DATA_HOME", (folder / "data").string()),
        runtime_("XDG_RUNTIME_DIR", (folder / "run").string()),
        platform_("ORVELXR_PLATFORM", std::string("fake")) {
    std::filesystem::create_directories(folder / "run");
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(folder / "P/binaries");
    std::filesystem::create_symlink(renderer, folder / "P/binaries/xr_stage");
  }
  std::filesystem::path operator/(const char* part) const { return folder / part; }

  test_support::TempFolder folder;

 private:
  test_support::ScopedEnv config_, data_, runtime_, platform_;
};

/// Runs the event loop until `condition` holds or `limit` has passed.
inline bool events_until(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return test_support::eventually(
      [&] {
        QCoreApplication::processEvents();
        return condition();
      },
      limit);
}

}  // namespace app::services::testing
