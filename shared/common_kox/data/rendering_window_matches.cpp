#include "shared/common_kox/data/rendering_window.h"

#include "platform/monitors.h"
#include "shared/common_kox/data/common_monitor_handler.h"

namespace common_kox::data {

// The record's kind is not looked at: on X a picked window's id is a window XID, which never
// equals a RandR output's XID, so only a display record can match.
bool RenderingWindow::is_matches(std::int32_t px, std::int32_t py) const {
  auto monitor = platform::monitor_facility()->monitor_at(px, py);
  if (!monitor || !*monitor) return false;
  return display_id((*monitor)->id) == id;
}

}  // namespace common_kox::data
