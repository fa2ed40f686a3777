#pragma once
// The app mover's rules as pure functions: which display the cursor means, a display's native
// rectangle, the AR-space tests, where the UI window goes, and the texts and labels shown.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/features/app_mover/screen_info.h"
#include "app/services/native/native_core_api.h"
#include "shared/common_kox/data/rendering_window.h"

namespace app::features::app_mover {

using common_kox::data::RenderingWindow;
using services::native::DisplayRect;

/// left, top (the visible position, 0 when absent), right = left + width, bottom = top + height.
struct Bounds {
  double left = 0, top = 0, right = 0, bottom = 0;
};
Bounds boundsOf(const Display& display);

/// Left and top edges inclusive, right and bottom exclusive.
bool contains(const Display& display, QPointF point);

/// The first display containing `cursor`, else the one whose centre is nearest (the earlier on a
/// tie); none for an empty list.
std::optional<std::size_t> displayUnderCursor(const std::vector<Display>& displays, QPointF cursor);

/// The visible position and full size truncated toward zero (0 for an absent position).
DisplayRect nativeRect(const Display& display);

/// Whether the cursor counts as inside the AR space shown on `chosen`.
bool cursorInArSpace(const std::vector<RenderingWindow>& windows, QPointF cursor,
                     const Display& chosen);

/// The displays that show an AR-space window (same position, or same size), in list order; all
/// of them when none does.
std::vector<Display> offeredDisplays(const std::vector<Display>& displays,
                                     const std::vector<RenderingWindow>& windows);

/// The top-left that centres a window of `size` on `display`, overhanging a smaller display.
QPoint centredOn(const Display& display, QSize size);
/// The same, but a window larger than the display goes to its top-left corner.
QPoint centredWithin(const Display& display, QSize size);

/// "Moved 2 open apps to HDMI-1"; "focused display" for a display without a name.
QString movedMessage(std::uint32_t count, const Display& display);

/// The name under which the dialog shows a display, from the monitors the app knows first.
QString displayLabel(const Display& display, const std::vector<RenderingWindow>& known);

/// The avatar of a name without an icon: its first character in upper case ("A" when empty) and
/// the hue (code × 37 mod 360) of that letter.
QString avatarLetter(const QString& text);
int avatarHue(const QString& letter);

}  // namespace app::features::app_mover
