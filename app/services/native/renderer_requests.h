#pragma once
// The renderer's owner as the native services see it, and the renderer's display requests
// (add, copy, remove one, remove all) handed to the virtual-display service.

#include "app/services/native/renderer_link.h"

namespace app::services {
class RiRididService;
}

namespace app::services::native {

class VirtualDisplayService;

/// RiRididService behind the link the native services use.
class RiRididRendererLink final : public RendererLink {
 public:
  explicit RiRididRendererLink(RiRididService& service, QObject* parent = nullptr);

  bool isConnected() const override;
  QCoro::Task<void> sendMessageToRiRidid(ipc_messages::ServerMessage message) override;
  QCoro::Task<void> stopRiRididProcessIfRunning() override;

 private:
  RiRididService& service_;
};

/// From now on each display request of the renderer runs on `displays`; a size the driver cannot
/// make is refused with a log line.
void connect_renderer_requests(RiRididService& service, VirtualDisplayService& displays);

}  // namespace app::services::native
