#include "xr_stage/windows_apps/app_window.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/windows_apps/log.h"

namespace xr_stage::windows_apps {
namespace {

namespace rw = common_kox::data;

// Titles of the desktop's own windows and of this system's, lower case.
constexpr std::string_view kNeverAppTitles[] = {"settings", "xr_stage", "program manager",
                                                "orvelxr riridid", "windows input experience"};
constexpr std::int32_t kSmallestCountingSide = 80;
constexpr std::uint32_t kSmallestScreenSide = 100;

std::string trim_title(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string stem(const std::optional<std::string>& path) {
  return path ? std::filesystem::path(*path).stem().string() : std::string();
}

WindowEdges edges_of(const platform::WindowRect& r) {
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace

std::optional<LaunchedWindow> find_app_window(platform::DesktopWindows& desktop,
                                              const InstalledApp& app, bool match_by_process,
                                              std::uint32_t process_id,
                                              std::chrono::milliseconds restore_pause) {
  const auto own = static_cast<std::uint32_t>(::getpid());
  auto listed = desktop.windows();
  if (!listed) return std::nullopt;
  const std::string target_name = stem(app.target_path);
  const std::string app_name = data::lower_case_name(app.name);
  for (const auto& window : *listed) {
    if (!window.visible || window.tool_window || !window.rect) continue;
    if (window.process_id == 0 || window.process_id == own) continue;
    std::string title = trim_title(window.title);
    if (title.empty()) continue;
    const std::string lower_title = data::lower_case_name(title);
    if (std::find(std::begin(kNeverAppTitles), std::end(kNeverAppTitles), lower_title) !=
        std::end(kNeverAppTitles)) {
      continue;
    }
    const std::string exe = stem(platform::process_executable(window.process_id));
    const bool belongs =
        (match_by_process && window.process_id == process_id) ||
        (!target_name.empty() && equal_ignoring_ascii_case(target_name, exe)) ||
        lower_title.find(app_name) != std::string::npos ||
        (!exe.empty() && app_name.find(data::lower_case_name(exe)) != std::string::npos);
    if (!belongs) continue;
    auto rect = window.rect;
    if (window.minimized) {
      (void)desktop.restore(window.handle);
      std::this_thread::sleep_for(restore_pause);
      const auto now = desktop.window(window.handle);
      rect = now ? now->rect : std::nullopt;
    }
    if (!rect || rect->width < kSmallestCountingSide || rect->height < kSmallestCountingSide) {
      continue;
    }
    return LaunchedWindow{window.handle, window.process_id, std::move(title), edges_of(*rect)};
  }
  return std::nullopt;
}

void activate_app_window(platform::DesktopWindows& desktop, std::uint64_t hwnd,
                         const std::string& title, const WindowEdges& rect,
                         engine::ecs::Commands& commands) {
  if (const auto now = desktop.window(hwnd); now && now->minimized) (void)desktop.restore(hwnd);
  (void)desktop.activate(hwnd);
  const auto side = [](std::int64_t length) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(length, kSmallestScreenSide, std::int64_t{UINT32_MAX}));
  };
  const std::uint32_t width = side(std::int64_t{rect.right} - rect.left);
  const std::uint32_t height = side(std::int64_t{rect.bottom} - rect.top);
  log()->info("Activating app window in AR: '{}' (HWND: 0x{:X}, {}x{})", title, hwnd, width,
              height);
  rw::RenderingWindow screen;
  // The capture addresses the window by the low 32 bits of its handle (an X window id fits).
  screen.id = static_cast<std::uint32_t>(hwnd & 0xFFFFFFFFu);
  screen.name = title;
  screen.friendly_name = title;
  screen.x = rect.left;
  screen.y = rect.top;
  screen.width = width;
  screen.height = height;
  screen.scale_factor = 1.0;
  screen.window_type = rw::RenderingWindowType(rw::rendering_window_type::PickedTarget{true});
  screen.properties = {true, rw::Resolution::R1080p, rw::Fps::F60};
  screen.pipewire_node_id = std::nullopt;
  commands.trigger(data::ActivateMonitorTrigger{{screen}});
}

}  // namespace xr_stage::windows_apps
