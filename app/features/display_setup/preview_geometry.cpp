#include "app/features/display_setup/preview_geometry.h"

#include "app/features/display_setup/monitor_texts.h"
#include "app/features/display_setup/ultrawide_outline.h"

namespace app::features::display_setup {

int PreviewGeometry::gridColumns(double width) const { return layout_grid_columns(width); }

QVariantList PreviewGeometry::ultrawideOutline(double width, double height) const {
  return ultrawide_outline_numbers(width, height);
}

}  // namespace app::features::display_setup
