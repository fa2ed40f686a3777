#pragma once
// The frame size a capture is made with, shared by the UI's library (which asks for captures) and
// the renderer (which makes them).

#include <cstdint>
#include <utility>

#include "shared/common_kox/data/resolution.h"

namespace common_kox::data {

/// Floored, then moved one further from zero when odd.
double crop_even(double value);

/// The frame size of a capture area at `resolution`: capped at the preset's width with the
/// area's aspect kept (never enlarged), both rounded down to even.
std::pair<std::uint32_t, std::uint32_t> output_frame_size(double width, double height,
                                                          Resolution resolution);

}  // namespace common_kox::data
