#pragma once
// Capture-target resolution: which monitor or window a panel's record names, the request its
// capture worker gets, and the size of the panel's image. A record whose monitor or window
// cannot be found gets no target, so its panel never shows another screen.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/common_kox/data/rendering_window.h"
#include "shared/common_kox/data/resolution.h"
#include "xr_stage/gpu_capture/platform/gpu_capture_worker.h"

namespace xr_stage::gpu_capture::platform {

/// A monitor or window that can be captured, as the target listing gives it.
struct CaptureTarget {
  enum class Kind : std::uint8_t { Display, Window };
  Kind kind = Kind::Display;
  std::string title;             // a display's device name, a window's title (may be empty)
  std::uint64_t raw_handle = 0;  // the monitor's id or the window's handle
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  std::optional<std::pair<std::int32_t, std::int32_t>> position;
  std::uint32_t id = 0;  // the low 32 bits of the handle
  bool operator==(const CaptureTarget&) const = default;
};

/// Every display (in the monitor facility's order), then every shown window (in the window
/// facility's order). A listing that fails is logged and leaves its part out.
std::vector<CaptureTarget> get_all_targets();

/// The target the record names: a display by its id or device name, a window by its handle
/// only (two windows may share a title). A picked window that is not listed gets a target made
/// from the record, which its capture then reports as gone. None when nothing matches.
std::optional<CaptureTarget> find_capture_monitor(const common_kox::data::RenderingWindow& window);

/// The request for the record's panel; without a target it names nothing to capture.
CaptureRequest capture_request_from_window(const common_kox::data::RenderingWindow& window,
                                           const std::optional<CaptureTarget>& target);

/// The size the panel's image is made with: a picked window's stored size, else the output
/// frame size of its target; none when the target cannot be found.
std::optional<std::pair<std::uint32_t, std::uint32_t>> resolve_capture_target(
    const common_kox::data::RenderingWindow& window);
/// The same with the record's target already found (`find_capture_monitor`), so that a panel
/// start lists the monitors and windows once.
std::optional<std::pair<std::uint32_t, std::uint32_t>> resolve_capture_target(
    const common_kox::data::RenderingWindow& window, const std::optional<CaptureTarget>& target);

/// The frame size of a capture area of `width` x `height` pixels at `resolution`: capped at the
/// resolution's width with the area's aspect kept (never enlarged), both rounded down to even.
std::pair<std::uint32_t, std::uint32_t> output_frame_size(double width, double height,
                                                          common_kox::data::Resolution resolution);

/// The frame size of a request whose target is `target`: its crop rectangle when it has one
/// (whole, even pixels), else the target's whole size.
std::pair<std::uint32_t, std::uint32_t> output_frame_size(
    const CaptureRequest& request, const std::optional<CaptureTarget>& target);

}  // namespace xr_stage::gpu_capture::platform
