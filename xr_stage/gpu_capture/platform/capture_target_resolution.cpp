#include "xr_stage/gpu_capture/platform/capture_target_resolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>
#include <variant>

#include "platform/desktop_windows.h"
#include "platform/monitors.h"
#include "shared/common_kox/data/capture_frame_size.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/common_kox/numeric.h"
#include "xr_stage/gpu_capture/platform/log.h"

namespace xr_stage::gpu_capture::platform {
namespace {

using common_kox::data::RenderingWindow;
using common_kox::data::Resolution;
namespace window_type = common_kox::data::rendering_window_type;

constexpr std::string_view kMonitorsFailed = "Failed to enumerate monitors";
constexpr std::string_view kWindowsFailed = "Failed to enumerate windows";

CaptureTarget display_target(const ::platform::MonitorInfo& monitor) {
  CaptureTarget target;
  target.kind = CaptureTarget::Kind::Display;
  target.title = monitor.device_name;
  target.raw_handle = monitor.id;
  target.size = std::pair{monitor.rect.width, monitor.rect.height};
  target.id = common_kox::data::display_id(monitor.id);
  return target;
}

CaptureTarget window_target(const ::platform::WindowInfo& window) {
  CaptureTarget target;
  target.kind = CaptureTarget::Kind::Window;
  target.title = window.title;
  target.raw_handle = window.handle;
  if (window.rect) {
    // A negative size gives 0.
    target.size = std::pair{static_cast<std::uint32_t>(std::max(window.rect->width, 0)),
                            static_cast<std::uint32_t>(std::max(window.rect->height, 0))};
  }
  target.id = static_cast<std::uint32_t>(window.handle & 0xFFFF'FFFFu);
  return target;
}

// Whether the target is the one the record names. Titles identify displays only (a device
// name is unique, and survives a reconnect that changes the id); windows go by their handle,
// and each kind of record looks only at targets of its kind.
bool matches(const CaptureTarget& target, const RenderingWindow& window) {
  const bool wants_window = window.is_picked_window();
  if (wants_window != (target.kind == CaptureTarget::Kind::Window)) return false;
  if (target.id == window.id) return true;
  return !wants_window && target.title == window.name;
}

}  // namespace

std::vector<CaptureTarget> get_all_targets() {
  std::vector<CaptureTarget> targets;
  if (auto monitors = ::platform::monitor_facility()->monitors()) {
    for (const auto& monitor : *monitors) targets.push_back(display_target(monitor));
  } else {
    log()->error("{}: {}", kMonitorsFailed, monitors.error().text);
  }
  if (auto windows = ::platform::desktop_windows()->windows()) {
    for (const auto& window : *windows) {
      if (window.visible) targets.push_back(window_target(window));
    }
  } else {
    log()->error("{}: {}", kWindowsFailed, windows.error().text);
  }
  return targets;
}

std::optional<CaptureTarget> find_capture_monitor(const RenderingWindow& window) {
  for (auto& target : get_all_targets()) {
    if (matches(target, window)) return std::move(target);
  }
  if (!window.is_picked_window()) return std::nullopt;
  CaptureTarget made;
  made.kind = CaptureTarget::Kind::Window;
  made.title = window.name;
  made.raw_handle = window.id;
  made.size = std::pair{window.width, window.height};
  made.position = std::pair{window.x, window.y};
  made.id = window.id;
  return made;
}

CaptureRequest capture_request_from_window(const RenderingWindow& window,
                                           const std::optional<CaptureTarget>& target) {
  CaptureRequest request;
  request.crop_rect = std::nullopt;
  request.frame_rate = common_kox::data::to_int(window.properties.capture_fps);
  request.show_cursor = true;
  request.draw_border = false;
  request.output_resolution =
      window.is_picked_window() ? Resolution::Captured : window.properties.capture_resolution;
  if (target) {
    const auto kind = target->kind == CaptureTarget::Kind::Window
                          ? ::platform::CaptureSource::Kind::Window
                          : ::platform::CaptureSource::Kind::Monitor;
    request.target = ::platform::CaptureSource{kind, target->raw_handle, request.show_cursor};
  } else {
    log()->warn("No capture target for \"{}\" (id {}): its panel captures nothing", window.name,
                window.id);
  }
  std::tie(request.output_width, request.output_height) = output_frame_size(request, target);
  return request;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> resolve_capture_target(
    const RenderingWindow& window) {
  if (window.is_picked_window()) return std::pair{window.width, window.height};
  return resolve_capture_target(window, find_capture_monitor(window));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> resolve_capture_target(
    const RenderingWindow& window, const std::optional<CaptureTarget>& target) {
  if (window.is_picked_window()) return std::pair{window.width, window.height};
  if (!target) return std::nullopt;
  const CaptureRequest request = capture_request_from_window(window, target);
  return std::pair{request.output_width, request.output_height};
}

std::pair<std::uint32_t, std::uint32_t> output_frame_size(double width, double height,
                                                          Resolution resolution) {
  return common_kox::data::output_frame_size(width, height, resolution);
}

std::pair<std::uint32_t, std::uint32_t> output_frame_size(
    const CaptureRequest& request, const std::optional<CaptureTarget>& target) {
  if (request.crop_rect) {
    using common_kox::data::crop_even;
    return common_kox::data::output_frame_size(crop_even(request.crop_rect->width),
                                               crop_even(request.crop_rect->height),
                                               request.output_resolution);
  }
  const auto size = target && target->size ? *target->size : std::pair{0u, 0u};
  return common_kox::data::output_frame_size(size.first, size.second, request.output_resolution);
}

}  // namespace xr_stage::gpu_capture::platform
