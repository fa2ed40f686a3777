#include "app/features/display_setup/preview_geometry.h"

#include <cmath>

#include "app/features/display_setup/ultrawide_outline.h"
#include "app/services/monitor_texts.h"

namespace app::features::display_setup {

using namespace services::monitor_texts;

int PreviewGeometry::gridColumns(double width) const { return layout_grid_columns(width); }

QMatrix4x4 preview_tilt(double width, double height, double radians) {
  const auto c = float(std::cos(radians));
  const auto s = float(std::sin(radians));
  // Rows of the turn about the vertical axis: depth grows with x for a positive turn.
  const QMatrix4x4 turn(c, 0, -s, 0,  //
                        0, 1, 0, 0,   //
                        s, 0, c, 0,   //
                        0, 0, 0, 1);
  QMatrix4x4 perspective;
  perspective(3, 2) = kPreviewPerspective;
  QMatrix4x4 to_centre;
  to_centre.translate(float(width / 2), float(height / 2));
  QMatrix4x4 from_centre;
  from_centre.translate(float(-width / 2), float(-height / 2));
  return to_centre * perspective * turn * from_centre;
}

QVariantList PreviewGeometry::ultrawideOutline(double width, double height) const {
  return ultrawide_outline_numbers(width, height);
}

}  // namespace app::features::display_setup
