#include "shared/common_kox/data/windows_follow_monitors.h"

#include <algorithm>
#include <optional>

#include "shared/common_kox/log.h"

namespace common_kox::data {
namespace {

const auto& log() { return windows_follow_monitors_log(); }

std::int64_t overlap(const platform::WindowRect& w, const platform::DesktopRect& m) {
  const std::int64_t left = std::max<std::int64_t>(w.x, m.x);
  const std::int64_t top = std::max<std::int64_t>(w.y, m.y);
  const std::int64_t right =
      std::min<std::int64_t>(std::int64_t{w.x} + w.width, std::int64_t{m.x} + m.width);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{w.y} + w.height, std::int64_t{m.y} + m.height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// The display that holds most of the window; none when it lies on none.
const platform::MonitorInfo* home_of(const platform::WindowRect& rect,
                                     const std::vector<platform::MonitorInfo>& monitors) {
  const platform::MonitorInfo* best = nullptr;
  std::int64_t most = 0;
  for (const auto& m : monitors) {
    if (const auto area = overlap(rect, m.rect); area > most) {
      most = area;
      best = &m;
    }
  }
  return best;
}

const platform::MonitorInfo* named(const std::vector<platform::MonitorInfo>& monitors,
                                   const std::string& device) {
  for (const auto& m : monitors)
    if (m.device_name == device) return &m;
  return nullptr;
}

std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The rectangle at the same offset from the display's corner, pulled inside it where it fits.
platform::WindowRect placed_on(const platform::WindowRect& rect, std::int64_t offset_x,
                               std::int64_t offset_y, const platform::DesktopRect& m) {
  const std::int64_t room_x = std::max<std::int64_t>(0, std::int64_t{m.width} - rect.width);
  const std::int64_t room_y = std::max<std::int64_t>(0, std::int64_t{m.height} - rect.height);
  platform::WindowRect out = rect;
  out.x = clamp32(m.x + std::clamp<std::int64_t>(offset_x, 0, room_x));
  out.y = clamp32(m.y + std::clamp<std::int64_t>(offset_y, 0, room_y));
  return out;
}

}  // namespace

std::vector<WindowMove> windows_following_monitors(
    const std::vector<platform::MonitorInfo>& before,
    const std::vector<platform::MonitorInfo>& after,
    const std::vector<platform::WindowInfo>& windows) {
  std::vector<WindowMove> moves;
  if (after.empty()) return moves;
  const auto primary =
      std::find_if(after.begin(), after.end(), [](auto& m) { return m.is_primary; });
  const platform::MonitorInfo& fallback = primary != after.end() ? *primary : after.front();
  for (const auto& w : windows) {
    if (!w.visible || w.minimized || !w.rect) continue;
    const auto& rect = *w.rect;
    // A window that lay on no display before was put there by someone else: left alone.
    const auto* was = home_of(rect, before);
    if (!was) continue;
    const auto* now = named(after, was->device_name);
    platform::WindowRect target = rect;
    if (now) {
      target.x = clamp32(std::int64_t{rect.x} + now->rect.x - was->rect.x);
      target.y = clamp32(std::int64_t{rect.y} + now->rect.y - was->rect.y);
    }
    if (!now || !home_of(target, after)) {
      target = placed_on(rect, std::int64_t{rect.x} - was->rect.x,
                         std::int64_t{rect.y} - was->rect.y, fallback.rect);
    }
    if (target != rect) moves.push_back({w.handle, target});
  }
  return moves;
}

void move_windows_with_monitors(const std::vector<platform::MonitorInfo>& before) {
  auto after = platform::monitor_facility()->monitors();
  if (!after) {
    log()->warn("Failed to enumerate the displays after the move: {}", after.error().text);
    return;
  }
  auto desktop = platform::desktop_windows();
  auto windows = desktop->windows();
  if (!windows) {
    log()->warn("Failed to list the windows to move with their displays: {}", windows.error().text);
    return;
  }
  for (const auto& move : windows_following_monitors(before, *after, *windows)) {
    if (auto moved = desktop->set_outer_rect(move.handle, move.rect); !moved) {
      log()->warn("Failed to move window {} with its display: {}", move.handle, moved.error().text);
    } else {
      log()->debug("Moved window {} with its display to ({}, {})", move.handle, move.rect.x,
                   move.rect.y);
    }
  }
}

}  // namespace common_kox::data
