#pragma once
// The outline of the ultrawide layout's preview: one wide panel whose top and bottom edges bow
// towards its middle, with rounded corners.

#include <QPointF>
#include <QVariantList>

#include <vector>

namespace app::features::display_setup {

/// One piece of the outline: a quadratic curve through `control` (a line when `line`) to `end`.
struct OutlineSegment {
  bool line = false;
  QPointF control;
  QPointF end;
  bool operator==(const OutlineSegment&) const = default;
};

struct Outline {
  QPointF start;
  std::vector<OutlineSegment> segments;  // closed back to `start`
};

/// B(t) of the quadratic Bezier curve p0, p1, p2.
QPointF quad_point(QPointF p0, QPointF p1, QPointF p2, double t);
/// The outline for a box of `width` x `height`.
Outline ultrawide_outline(double width, double height);
/// The outline for QML: [startX, startY, then per segment controlX, controlY, endX, endY].
QVariantList ultrawide_outline_numbers(double width, double height);

}  // namespace app::features::display_setup
