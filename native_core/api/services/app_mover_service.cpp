#include "native_core/api/services/app_mover_service.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <unistd.h>

#include "native_core/api/services/app_text.h"
#include "native_core/api/services/installed_apps.h"
#include "platform/applications.h"
#include "platform/processes.h"
#include "shared/icon_cache/icon_cache.h"

namespace native_core::api::services {
namespace {

namespace fs = std::filesystem;
using platform::WindowInfo;
using platform::WindowRect;

constexpr std::int32_t kMinWidth = 200;
constexpr std::int32_t kMinHeight = 150;

std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

void add_unique(std::vector<std::string>& list, std::string text) {
  if (text.empty() || std::find(list.begin(), list.end(), text) != list.end()) return;
  list.push_back(std::move(text));
}

// The parent of a process, from /proc; none when it is gone.
std::optional<std::uint32_t> parent_of(std::uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  unsigned long parent = 0;
  char state = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %lu", &state, &parent) != 2) return std::nullopt;
  return static_cast<std::uint32_t>(parent);
}

bool descends_from(std::uint32_t pid, std::uint32_t ancestor) {
  for (int depth = 0; depth < 32 && pid > 1; ++depth) {
    if (pid == ancestor) return true;
    auto parent = parent_of(pid);
    if (!parent) return false;
    pid = *parent;
  }
  return false;
}

struct LaunchWatch {
  std::shared_ptr<platform::DesktopWindows> windows;
  AppMoverOptions options;
  std::vector<std::string> hints;
  std::set<std::uint64_t> existing;
  std::optional<std::uint32_t> process_id;
  DisplayRect display;
};

// A window's score as the launched program's window; none when it is not a candidate.
std::optional<int> score(const LaunchWatch& watch, const WindowInfo& window,
                         std::optional<std::uint64_t> foreground) {
  if (!window.visible || window.minimized || !window.rect) return std::nullopt;
  if (window.rect->width < 150 || window.rect->height < 100) return std::nullopt;
  const auto title = app_text::trim(window.title);
  if (app_mover::is_excluded_window_title(title)) return std::nullopt;
  const auto exe = platform::process_executable(window.process_id);
  const std::string stem = exe ? app_text::to_lower(app_text::file_stem(*exe)) : std::string();
  const std::string lower_title = app_text::to_lower(title);

  const bool own_process = watch.process_id && window.process_id == *watch.process_id;
  // An unknown program matches no hint: its empty name would be inside every hint.
  const bool hint_matches_program =
      !stem.empty() && std::any_of(watch.hints.begin(), watch.hints.end(), [&](const auto& h) {
        return h == stem || stem.find(h) != std::string::npos || h.find(stem) != std::string::npos;
      });
  const bool process_match = own_process || hint_matches_program;
  const bool title_match = std::any_of(watch.hints.begin(), watch.hints.end(), [&](const auto& h) {
    return lower_title.find(h) != std::string::npos;
  });
  const bool in_front = foreground && *foreground == window.handle;
  if (watch.existing.contains(window.handle)) {
    if (process_match && in_front) return 40;
    return std::nullopt;
  }
  if (process_match) return 100;
  if (title_match) return 80;
  // A new window in front counts only when the launched program (or a child of it) owns it,
  // so an unrelated window that happens to open meanwhile stays where it is.
  if (in_front && !stem.empty() && watch.process_id && window.process_id != 0 &&
      descends_from(window.process_id, *watch.process_id)) {
    return 60;
  }
  return std::nullopt;
}

bool centre_inside(const WindowRect& rect, const DisplayRect& display) {
  const std::int64_t cx = (std::int64_t{rect.x} + rect.x + rect.width) / 2;
  const std::int64_t cy = (std::int64_t{rect.y} + rect.y + rect.height) / 2;
  return display.x <= cx && cx < std::int64_t{display.x} + display.width && display.y <= cy &&
         cy < std::int64_t{display.y} + display.height;
}

void watch_launched_window(LaunchWatch watch) {
  AppMover mover(watch.options);
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::uint64_t> chosen;
  while (!chosen) {
    if (std::chrono::steady_clock::now() - start >= watch.options.search) return;
    std::this_thread::sleep_for(watch.options.poll);
    auto windows = watch.windows->windows();
    if (!windows) continue;
    const auto foreground = watch.windows->foreground();
    std::vector<std::pair<int, std::uint64_t>> candidates;
    for (const auto& window : *windows) {
      if (auto s = score(watch, window, foreground)) candidates.emplace_back(*s, window.handle);
    }
    if (candidates.empty()) continue;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    chosen = candidates.front().second;
    (void)mover.move_window_to_display(*chosen, watch.display);
  }
  // Programs that place their window themselves right after it opens are brought back.
  const auto follow_start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - follow_start < watch.options.follow) {
    std::this_thread::sleep_for(watch.options.poll);
    auto window = watch.windows->window(*chosen);
    if (!window || !window->visible || !window->rect) continue;
    if (window->rect->width < 100 || window->rect->height < 100) continue;
    if (!centre_inside(*window->rect, watch.display)) {
      (void)mover.move_window_to_display(*chosen, watch.display);
    }
  }
}

bool is_desktop_entry(const std::string& path) {
  return app_text::to_lower(app_text::extension(path)) == "desktop";
}

// An icon for an executable: the cache's, else the window's own, stored for the next time.
std::optional<std::string> window_icon(platform::DesktopWindows& windows, std::uint64_t handle,
                                       const std::string& exe, const std::string& folder) {
  if (auto cached = icon_cache::cached_icon(exe, folder, exe)) return cached;
  auto icon = windows.icon(handle);
  if (!icon) return std::nullopt;
  return icon_cache::store_icon(exe, folder, icon->width, icon->height, icon->rgba);
}

}  // namespace

namespace app_mover {

bool is_excluded_window_title(std::string_view title) {
  const std::string lower = app_text::to_lower(title);
  return lower == "settings" || lower == "program manager" || lower == "xr_stage" ||
         lower == "orvelxr riridid" || lower == "windows input experience" ||
         lower.starts_with("orvelxr");
}

std::vector<std::string> launch_hints(const std::string& path) {
  std::vector<std::string> hints;
  const std::string stem = app_text::to_lower(app_text::trim(app_text::file_stem(path)));
  add_unique(hints, stem);
  if (auto compact = app_text::alphanumeric(stem); compact != stem) add_unique(hints, compact);
  std::size_t at = 0;
  while (at < stem.size()) {
    const auto blank = stem.find_first_of(" \t", at);
    const auto word = stem.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
    if (word.size() >= 4) add_unique(hints, word);
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  if (is_desktop_entry(path)) {
    if (auto target = installed_apps::resolve_shortcut(path)) {
      const std::string target_stem =
          app_text::to_lower(app_text::trim(app_text::file_stem(*target)));
      add_unique(hints, target_stem);
      add_unique(hints, app_text::alphanumeric(target_stem));
    }
  }
  return hints;
}

}  // namespace app_mover

platform::WindowRect placement_in_display(const WindowRect& current, const DisplayRect& display) {
  // [200, display] would be inverted for a display smaller than that: the bounds are ordered.
  auto fit = [](std::int32_t size, std::int32_t minimum, std::int32_t room) {
    return std::clamp(size, std::min(minimum, room), std::max(minimum, room));
  };
  const std::int32_t width = fit(current.width, kMinWidth, display.width);
  const std::int32_t height = fit(current.height, kMinHeight, display.height);
  const std::int64_t dx = std::max<std::int64_t>(0, (std::int64_t{display.width} - width) / 2);
  const std::int64_t dy = std::max<std::int64_t>(0, (std::int64_t{display.height} - height) / 2);
  return {saturate(display.x + dx), saturate(display.y + dy), width, height};
}

AppMover::AppMover() : AppMover(AppMoverOptions{}) {}

AppMover::AppMover(AppMoverOptions options) : options_(std::move(options)) {
  if (!options_.windows) options_.windows = platform::desktop_windows();
  if (!options_.icon_cache) options_.icon_cache = icon_cache::icon_cache_dir();
  if (options_.own_process_id == 0)
    options_.own_process_id = static_cast<std::uint32_t>(::getpid());
}

std::vector<models::OpenWindowInfo> AppMover::list_open_windows() {
  std::vector<models::OpenWindowInfo> result;
  auto windows = options_.windows->windows();
  if (!windows) return result;
  for (const auto& window : *windows) {
    if (window.process_id == 0 || window.process_id == options_.own_process_id) continue;
    if (!window.visible && !window.minimized) continue;
    const std::string title(app_text::trim(window.title));
    if (title.empty() || app_mover::is_excluded_window_title(title)) continue;
    if (!window.rect || window.rect->width <= 49 || window.rect->height <= 49) continue;

    models::OpenWindowInfo info;
    info.hwnd = window.handle;
    info.process_id = window.process_id;
    info.title = title;
    info.app_name = title;
    if (auto exe = platform::process_executable(window.process_id)) {
      if (auto stem = app_text::file_stem(*exe); !stem.empty())
        info.app_name = app_text::upper_first(stem);
      if (options_.icon_cache) {
        info.icon_path = window_icon(*options_.windows, window.handle, *exe, *options_.icon_cache);
      }
    }
    info.x = window.rect->x;
    info.y = window.rect->y;
    info.width = window.rect->width;
    info.height = window.rect->height;
    result.push_back(std::move(info));
  }
  return result;
}

platform::Result<void> AppMover::move_window_to_display(std::uint64_t handle,
                                                        const DisplayRect& display) {
  auto& windows = *options_.windows;
  auto before = windows.window(handle);
  if (!before)
    return platform::fail(platform::ErrorKind::NotFound, std::string(app_mover::kNoWindowBounds));
  if (!before->visible && !before->minimized) (void)windows.show(handle);
  if (before->minimized || before->maximized) {
    (void)windows.restore(handle);
    std::this_thread::sleep_for(options_.settle);
  }
  auto now = windows.window(handle);
  if (!now || !now->rect) {
    return platform::fail(platform::ErrorKind::NotFound, std::string(app_mover::kNoWindowBounds));
  }
  (void)windows.set_outer_rect(handle, placement_in_display(*now->rect, display));
  if (before->maximized) {
    std::this_thread::sleep_for(options_.settle);
    (void)windows.maximize(handle);
  }
  (void)windows.activate(handle);
  return {};
}

std::uint32_t AppMover::move_all_apps_to_display(const DisplayRect& display) {
  std::uint32_t moved = 0;
  for (const auto& window : list_open_windows()) {
    if (move_window_to_display(window.hwnd, display)) ++moved;
  }
  return moved;
}

platform::Result<void> AppMover::launch_app_and_move_to_display(const std::string& path,
                                                                const DisplayRect& display) {
  LaunchWatch watch{options_.windows, options_, app_mover::launch_hints(path), {}, {}, display};
  if (auto windows = options_.windows->windows()) {
    for (const auto& w : *windows) watch.existing.insert(w.handle);
  }

  if (is_desktop_entry(path)) {
    auto entry = platform::read_desktop_entry(path, "C");
    if (!entry) {
      return platform::fail(platform::ErrorKind::Failed,
                            fmt::format("{}{}", app_mover::kLaunchShortcutFailed,
                                        "the application entry cannot be read"));
    }
    auto argv = platform::exec_arguments(*entry);
    if (!argv)
      return platform::fail(
          platform::ErrorKind::Failed,
          fmt::format("{}{}", app_mover::kLaunchShortcutFailed, argv.error().text));
    auto started = platform::spawn_detached(*argv, entry->working_dir);
    if (!started) {
      return platform::fail(
          started.error().kind,
          fmt::format("{}{}", app_mover::kLaunchShortcutFailed, started.error().text));
    }
    watch.process_id = *started;
  } else {
    // Only a regular file is started: a program directly, any other file with its application.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
      const bool exists = fs::exists(path, error);
      const std::string reason = exists ? "not a regular file" : std::strerror(ENOENT);
      return platform::fail(exists ? platform::ErrorKind::Failed : platform::ErrorKind::NotFound,
                            fmt::format("{}{}", app_mover::kSpawnFailed, reason));
    }
    const auto folder = fs::path(path).parent_path();
    std::optional<std::string> working_dir;
    if (!folder.empty()) working_dir = folder.string();
    platform::Result<std::uint32_t> started =
        platform::fail(platform::ErrorKind::Refused, std::strerror(EACCES), EACCES);
    if (::access(path.c_str(), X_OK) == 0) started = platform::spawn_detached({path}, working_dir);
    if (started) {
      watch.process_id = *started;
    } else {
      auto opened = platform::spawn_detached({"xdg-open", path});
      if (!opened) {
        return platform::fail(opened.error().kind,
                              fmt::format("{}{}", app_mover::kSpawnFailed, opened.error().text));
      }
    }
  }
  std::thread(watch_launched_window, std::move(watch)).detach();
  return {};
}

}  // namespace native_core::api::services
