#pragma once
// What the display screens (AR space, display setup, virtual displays) share: the services they
// act through (found in the locator, null while start-up has not registered them), their texts,
// and the monitors and glasses they are given.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

#include "app/services/native/native_core_api.h"
#include "shared/common_kox/data/rendering_window.h"

namespace app::services {
class RiRididService;
class StorageService;
}  // namespace app::services
namespace app::services::native {
class NativeBridgeService;
class VirtualDisplayService;
}  // namespace app::services::native

namespace app::services::screen_links {

services::RiRididService* riridid();
services::StorageService* storage();
services::native::NativeBridgeService* bridge();
services::native::VirtualDisplayService* virtual_displays();
/// The bridged calls, through the native services' owner.
services::native::NativeCoreApi* native_api();

/// The text of `key` in the display language.
QString tr_text(const char* key);
/// The text of `key` with its placeholders filled in order.
QString tr_format(const char* key, const QStringList& arguments);

/// The monitor of the published list with `id`.
std::optional<common_kox::data::RenderingWindow> find_monitor(
    const std::vector<common_kox::data::RenderingWindow>& list, std::uint32_t id);

/// The glasses a page was opened for (the router hands them over as a QVariant).
std::optional<services::native::ArDevice> device_of(const QVariant& value);

}  // namespace app::services::screen_links
