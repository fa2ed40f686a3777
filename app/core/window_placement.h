#pragma once
// Where the UI window goes when it is fetched to the user: centred on the visible area of the
// display under the mouse pointer, so that it appears where a user with several displays looks.

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace app::core {

/// A display as the screen retriever gives it, in logical pixels of the virtual desktop.
struct DisplayRecord {
  QString name;
  QSize size;
  std::optional<QPoint> visible_position;
  std::optional<QSize> visible_size;
};

struct ScreenSnapshot {
  DisplayRecord primary;
  std::vector<DisplayRecord> displays;
  QPoint cursor;
};

/// The screens of the desktop and the pointer, now.
ScreenSnapshot current_screens();

/// The window's top-left (its frame's): centred on the visible area of the first display that
/// contains the pointer; else, with two or more displays, the one whose centre is nearest; else
/// the primary. Never left of or above the area, so that the title bar stays on the screen.
QPoint calcWindowPositionType(const ScreenSnapshot& screens, QSize window);

/// Where the window's frame starts at launch: 10 pixels in from the top-left of the primary
/// display's visible area (below a panel along the top, right of one along the left).
QPoint initialWindowPosition(const ScreenSnapshot& screens);

}  // namespace app::core
