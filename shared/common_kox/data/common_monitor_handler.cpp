#include "shared/common_kox/data/common_monitor_handler.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/monitors.h"
#include "shared/common_kox/data/windows_follow_monitors.h"
#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/log.h"
#include "shared/common_kox/numeric.h"

namespace common_kox::data {
namespace {

const auto& log() { return common_monitor_handler_log(); }

RenderingWindow to_rendering_window(const platform::MonitorInfo& monitor) {
  RenderingWindow window;
  window.id = display_id(monitor.id);
  window.name = monitor.device_name;
  window.friendly_name = monitor.friendly_name.empty()
                             ? fmt::format("Unknown Display {}", window.id)
                             : monitor.friendly_name;
  window.x = monitor.rect.x;
  window.y = monitor.rect.y;
  window.width = monitor.rect.width;
  window.height = monitor.rect.height;
  window.scale_factor = monitor.scale_factor;
  window.window_type =
      rendering_window_type::Display{monitor.rotation, monitor.refresh_rate, monitor.is_primary};
  window.properties = RenderingWindowProperties{true, Resolution::R1080p, Fps::F60};
  window.pipewire_node_id = std::nullopt;
  return window;
}

// Halves away from zero; NaN gives 0 and values beyond the range clamp.
std::int32_t round_to_i32(double value) { return saturating_cast<std::int32_t>(std::round(value)); }

std::string debug_form(const DisplayPositions& positions) {
  std::string out = "{";
  for (const auto& [finder, position] : positions) {
    if (out.size() > 1) out += ", ";
    out += fmt::format("DisplayFinder {{ id: {}, name: {} }}: ({}, {})", finder.id,
                       json::debug_quoted(finder.name), position.first, position.second);
  }
  return out + "}";
}

void print(std::ostream& out, std::string_view line) { out << line << '\n'; }

}  // namespace

std::vector<RenderingWindow> CommonMonitorHandler::get_rendering_windows() {
  auto monitors = platform::monitor_facility()->monitors();
  if (!monitors) {
    log()->warn("Failed to enumerate the displays: {}", monitors.error().text);
    return {};
  }
  std::vector<RenderingWindow> windows;
  windows.reserve(monitors->size());
  for (const auto& monitor : *monitors) windows.push_back(to_rendering_window(monitor));
  return windows;
}

std::optional<RenderingWindow> CommonMonitorHandler::get_rendering_window_from_index(
    std::uint32_t index) {
  auto windows = get_rendering_windows();
  if (index >= windows.size()) return std::nullopt;
  return std::move(windows[index]);
}

std::optional<RenderingWindow> CommonMonitorHandler::get_rendering_window_from_position(
    std::int32_t x, std::int32_t y) {
  auto monitor = platform::monitor_facility()->monitor_at(x, y);
  if (!monitor) {
    log()->warn("Failed to find the display at ({}, {}): {}", x, y, monitor.error().text);
    return std::nullopt;
  }
  if (!*monitor) return std::nullopt;
  return to_rendering_window(**monitor);
}

std::optional<RenderingWindow> CommonMonitorHandler::get_rendering_window_from_handle(
    const MonitorLookupKey& monitor) {
  const auto [x, y] = logical_position(monitor);
  return get_rendering_window_from_position(x, y);
}

std::pair<std::int32_t, std::int32_t> logical_position(const MonitorLookupKey& monitor) {
  // NaN is not above zero either way round: it passes through and the result becomes 0.
  const double scale = monitor.scale_factor <= 0.0 ? 1.0 : monitor.scale_factor;
  return {round_to_i32(monitor.physical_position.first / scale),
          round_to_i32(monitor.physical_position.second / scale)};
}

bool apply_display_positions(const DisplayPositions& positions, std::ostream& out) {
  auto configurator = platform::monitor_facility()->display_configurator();
  auto listed = configurator->attached_devices();
  if (!listed) log()->warn("Failed to enumerate the display devices: {}", listed.error().text);
  const auto devices = listed ? std::move(*listed) : std::vector<platform::DisplayDevice>{};

  for (const auto& device : devices) {
    print(out, fmt::format("{}: {} - {}", device.index, device.name, device.description));
  }
  print(out, fmt::format("Found {} active display devices", devices.size()));
  print(out, fmt::format("Requested display positions: {}", debug_form(positions)));

  bool ok = true;
  for (const auto& device : devices) {
    print(out, fmt::format("Device Name: '{}'", device.name));
    if (device.name.empty()) continue;
    for (const auto& [finder, position] : positions) {
      if (finder.name != device.name) continue;
      const auto [x, y] = position;
      auto staged = configurator->stage_position(device.name, x, y);
      if (staged) {
        print(out, fmt::format("Successfully set position for display {} to ({}, {})", device.name,
                               x, y));
      } else if (staged.error().kind == platform::ErrorKind::NotFound) {
        print(out, fmt::format("Failed to get current settings for display {}", device.name));
        ok = false;
      } else {
        print(out, fmt::format("Failed to set position for display {}: DISP_CHANGE({})",
                               device.name, staged.error().code));
        log()->warn("Staging display {} failed: {}", device.name, staged.error().text);
        ok = false;
      }
    }
  }

  if (!ok) {
    // Nothing half-staged may wait for the next change to apply it.
    configurator->discard_staged();
    return false;
  }
  const auto before = platform::monitor_facility()->monitors();
  auto applied = configurator->apply_staged();
  if (!applied) {
    print(out,
          fmt::format("Failed to apply display changes: DISP_CHANGE({})", applied.error().code));
    log()->warn("Applying the display positions failed: {}", applied.error().text);
    return false;
  }
  print(out, "Successfully applied all display position changes");
  // The windows go with their displays, so none is left where no display shows it.
  if (before) move_windows_with_monitors(*before);
  return true;
}

}  // namespace common_kox::data
