#include "app/services/native/renderer_requests.h"

#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"

namespace app::services::native {

RiRididRendererLink::RiRididRendererLink(RiRididService& service, QObject* parent)
    : RendererLink(parent), service_(service) {
  connect(&service_, &RiRididService::isConnectedChanged, this, &RendererLink::isConnectedChanged);
}

bool RiRididRendererLink::isConnected() const { return service_.isConnected(); }

QCoro::Task<void> RiRididRendererLink::sendMessageToRiRidid(ipc_messages::ServerMessage message) {
  return service_.sendMessageToRiRidid(std::move(message));
}

QCoro::Task<void> RiRididRendererLink::stopRiRididProcessIfRunning() {
  return service_.stopRiRididProcessIfRunning();
}

void connect_renderer_requests(RiRididService& service, VirtualDisplayService& displays) {
  // The service's operations never fail towards their callers: what fails is logged and shown
  // there, so nothing waits for them here.
  QObject::connect(&service, &RiRididService::addDisplayRequested, &displays,
                   [&displays](std::uint32_t width, std::uint32_t height) {
                     if (auto config = displays.buildVirtualDisplayConfig(width, height)) {
                       displays.addVirtualDisplay(*config);
                     }
                   });
  QObject::connect(&service, &RiRididService::removeAllDisplaysRequested, &displays,
                   [&displays] { displays.removeAll(); });
  service.onCopyDisplay = [&displays](const common_kox::data::RenderingWindow& monitor) {
    const QString name =
        displays.generateUniqueNameForVirtualDisplay(QString::fromStdString(monitor.friendly_name));
    displays.addVirtualDisplay(to_virtual_display_config(monitor, name.toStdString()));
  };
  service.onRemoveDisplay = [&displays](const common_kox::data::RenderingWindow& monitor) {
    displays.removeVirtualDisplayByMonitor(monitor);
  };
}

}  // namespace app::services::native
