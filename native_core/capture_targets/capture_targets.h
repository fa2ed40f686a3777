#pragma once
// What can be captured: every display and every application window of the desktop, each as a
// `Target`; the support check; and the sizes that a capture of one is made with. Nothing is
// cached: every call asks the system anew.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "platform/error.h"
#include "shared/common_kox/data/capture_frame_size.h"
#include "shared/common_kox/data/resolution.h"

namespace native_core::capture_targets {

/// A failure with its fixed text (followed by the system's own where there is one).
using CaptureError = platform::Error;
template <class T>
using CaptureResult = tl::expected<T, CaptureError>;

struct Target {
  enum class Kind : std::uint8_t { Window, Display };
  Kind kind = Kind::Display;
  std::uint32_t id = 0;          // the low 32 bits of `raw_handle`
  std::string title;             // a display's device name; a window's title, maybe empty
  std::uint64_t raw_handle = 0;  // the monitor's id, or the window's handle
  std::optional<std::pair<std::int32_t, std::int32_t>> size;  // always present here
  std::optional<std::pair<std::int32_t, std::int32_t>> aux;   // never filled here
  bool operator==(const Target&) const = default;
};

/// Whether screens and windows can be captured here: whether the display opens.
CaptureResult<bool> is_capture_supported();

/// The displays (in the monitor facility's order), then the windows that can be captured (in
/// the window facility's order): visible, of another process, not tool windows.
CaptureResult<std::vector<Target>> get_all_targets();

/// The primary display.
CaptureResult<Target> get_main_display();

/// The target's size now (0 and 0 when it cannot be read); its stored `size` is not used.
std::pair<std::uint32_t, std::uint32_t> target_dimensions(const Target& target);

struct CropRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const CropRect&) const = default;
};

using common_kox::data::crop_even;

/// The area to capture: the crop rectangle with all four values even, or the whole target
/// (the primary display when there is none).
CaptureResult<CropRect> crop_area(const std::optional<Target>& target,
                                  const std::optional<CropRect>& crop);

/// The frame size of a capture area at `resolution` (capture_frame_size.h).
using common_kox::data::output_frame_size;
/// The same for a request's target and crop.
CaptureResult<std::pair<std::uint32_t, std::uint32_t>> output_frame_size(
    const std::optional<Target>& target, const std::optional<CropRect>& crop,
    common_kox::data::Resolution resolution);

}  // namespace native_core::capture_targets
