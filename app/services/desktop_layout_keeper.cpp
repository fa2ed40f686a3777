#include "app/services/desktop_layout_keeper.h"

#include <sstream>

#include "app/services/log.h"
#include "shared/common_kox/data/common_monitor_handler.h"

namespace app::services {

void DesktopLayoutKeeper::remember() {
  if (before_) return;
  auto monitors = platform::monitor_facility()->monitors();
  if (!monitors) {
    log()->warn("Failed to note the display arrangement: {}", monitors.error().text);
    return;
  }
  before_ = std::move(*monitors);
}

void DesktopLayoutKeeper::restore() {
  if (!before_) return;
  const auto kept = std::move(*before_);
  before_.reset();
  auto now = platform::monitor_facility()->monitors();
  if (!now) {
    log()->warn("Failed to read the display arrangement to restore: {}", now.error().text);
    return;
  }
  common_kox::data::DisplayPositions positions;
  for (const auto& was : kept) {
    for (const auto& is : *now) {
      if (is.device_name != was.device_name) continue;
      if (is.rect.x != was.rect.x || is.rect.y != was.rect.y) {
        positions[{common_kox::data::display_id(is.id), is.device_name}] = {was.rect.x, was.rect.y};
      }
    }
  }
  if (positions.empty()) return;
  std::ostringstream progress;
  const bool ok = common_kox::data::apply_display_positions(positions, progress);
  log()->info("Display arrangement of before the AR space restored: {}", ok ? "true" : "false");
  log()->debug("{}", progress.str());
}

}  // namespace app::services
