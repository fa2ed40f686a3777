#include "native_core/capture_targets/capture_targets.h"

#include <unistd.h>

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "platform/desktop_windows.h"
#include "platform/monitors.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/common_kox/numeric.h"

namespace native_core::capture_targets {
namespace {

using common_kox::data::display_id;
using common_kox::data::Resolution;

tl::unexpected<CaptureError> failure(std::string_view text, const platform::Error& cause) {
  return platform::fail(cause.kind, fmt::format("{}: {}", text, cause.text));
}

std::int32_t side(std::uint32_t value) {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(value, INT32_MAX));
}

Target display_target(const platform::MonitorInfo& m) {
  return Target{Target::Kind::Display,
                display_id(m.id),
                m.device_name,
                m.id,
                std::pair{side(m.rect.width), side(m.rect.height)},
                std::nullopt};
}

}  // namespace

CaptureResult<bool> is_capture_supported() {
  // Only the display's presence is asked: every X server offers what capture reads.
  auto monitors = platform::monitor_facility()->monitors();
  if (!monitors) return failure("Failed to check support", monitors.error());
  return true;
}

CaptureResult<std::vector<Target>> get_all_targets() {
  auto monitors = platform::monitor_facility()->monitors();
  if (!monitors) return failure("Failed to enumerate monitors", monitors.error());
  std::vector<Target> targets;
  for (const auto& m : *monitors) targets.push_back(display_target(m));
  auto windows = platform::desktop_windows()->windows();
  if (!windows) return failure("Failed to enumerate windows", windows.error());
  const auto own = static_cast<std::uint32_t>(::getpid());
  for (const auto& w : *windows) {
    if (!w.visible || w.process_id == own || w.tool_window) continue;
    const auto rect = w.rect.value_or(platform::WindowRect{});
    targets.push_back(Target{Target::Kind::Window, display_id(w.handle), w.title, w.handle,
                             std::pair{rect.width, rect.height}, std::nullopt});
  }
  return targets;
}

CaptureResult<Target> get_main_display() {
  auto monitors = platform::monitor_facility()->monitors();
  if (!monitors) return failure("Failed to get primary monitor", monitors.error());
  for (const auto& m : *monitors) {
    if (m.is_primary) return display_target(m);
  }
  return platform::fail(platform::ErrorKind::NotFound, "Failed to get primary monitor");
}

std::pair<std::uint32_t, std::uint32_t> target_dimensions(const Target& target) {
  if (target.kind == Target::Kind::Window) {
    auto window = platform::desktop_windows()->window(target.raw_handle);
    if (!window || !window->rect) return {0, 0};
    return {static_cast<std::uint32_t>(std::max(0, window->rect->width)),
            static_cast<std::uint32_t>(std::max(0, window->rect->height))};
  }
  auto monitors = platform::monitor_facility()->monitors();
  if (!monitors) return {0, 0};
  for (const auto& m : *monitors) {
    if (m.id == target.raw_handle) return {m.rect.width, m.rect.height};
  }
  return {0, 0};
}

CaptureResult<CropRect> crop_area(const std::optional<Target>& target,
                                  const std::optional<CropRect>& crop) {
  if (crop) {
    return CropRect{crop_even(crop->x), crop_even(crop->y), crop_even(crop->width),
                    crop_even(crop->height)};
  }
  Target resolved;
  if (target) {
    resolved = *target;
  } else {
    auto main = get_main_display();
    if (!main) return tl::unexpected(main.error());
    resolved = std::move(*main);
  }
  const auto [w, h] = target_dimensions(resolved);
  return CropRect{0, 0, static_cast<double>(w), static_cast<double>(h)};
}

CaptureResult<std::pair<std::uint32_t, std::uint32_t>> output_frame_size(
    const std::optional<Target>& target, const std::optional<CropRect>& crop,
    Resolution resolution) {
  auto area = crop_area(target, crop);
  if (!area) return tl::unexpected(area.error());
  return output_frame_size(area->width, area->height, resolution);
}

}  // namespace native_core::capture_targets
