// The shipped program: no item map, whatever the environment says.
#include "orvelxr/item_map.h"

namespace orvelxr {

void write_item_map_when_asked(QQuickWindow*) {}

}  // namespace orvelxr
