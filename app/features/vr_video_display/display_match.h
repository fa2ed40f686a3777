#pragma once
// How the VR-video lobby finds the desktop display that shows a monitor of the renderer, and how
// both are labelled in the display list.

#include <QString>

#include <optional>
#include <vector>

#include "app/core/window_placement.h"
#include "shared/common_kox/data/rendering_window.h"

namespace app::features::vr_video_display {

using common_kox::data::RenderingWindow;
using core::DisplayRecord;

/// The desktop display at the window's position (a display without a position counts as at
/// 0, 0); else the first of the window's size; else the primary display.
std::optional<DisplayRecord> display_for_window(const RenderingWindow& window,
                                                const std::vector<DisplayRecord>& displays,
                                                const std::optional<DisplayRecord>& primary);

/// "friendly name (1920×1080)", or "Display <id> (…)" without a friendly name.
QString monitorLabel(const RenderingWindow& window);
/// "name (1920×1080)", or "Display <index + 1> (…)" without a name.
QString displayLabel(const DisplayRecord& display, int index);

}  // namespace app::features::vr_video_display
