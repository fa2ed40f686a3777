#include "app/services/screen_links.h"

#include <algorithm>

#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"

namespace app::services::screen_links {

services::RiRididService* riridid() {
  return core::Locator::instance().find<services::RiRididService>();
}
services::StorageService* storage() {
  return core::Locator::instance().find<services::StorageService>();
}
services::native::NativeBridgeService* bridge() {
  return core::Locator::instance().find<services::native::NativeBridgeService>();
}
services::native::VirtualDisplayService* virtual_displays() {
  return core::Locator::instance().find<services::native::VirtualDisplayService>();
}

services::native::NativeCoreApi* native_api() {
  auto* b = bridge();
  return b != nullptr ? &b->api() : nullptr;
}

QString tr_text(const char* key) {
  return core::l10n::S::instance().text(QString::fromLatin1(key));
}

QString tr_format(const char* key, const QStringList& arguments) {
  return core::l10n::S::instance().format(QString::fromLatin1(key), arguments);
}

std::optional<common_kox::data::RenderingWindow> find_monitor(
    const std::vector<common_kox::data::RenderingWindow>& list, std::uint32_t id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.id == id; });
  if (it == list.end()) return std::nullopt;
  return *it;
}

std::optional<services::native::ArDevice> device_of(const QVariant& value) {
  if (!value.canConvert<services::native::ArDevice>()) return std::nullopt;
  return value.value<services::native::ArDevice>();
}

}  // namespace app::services::screen_links
