#include "app/services/glasses_renderer.h"

#include "app/core/locator.h"
#include "app/services/riridid_service.h"

namespace app::services {
namespace {

class RiRididGlassesRenderer final : public GlassesRenderer {
 public:
  explicit RiRididGlassesRenderer(services::RiRididService& service) : service_(service) {
    using S = services::RiRididService;
    connect(&service, &S::isConnectedChanged, this, &GlassesRenderer::isConnectedChanged);
    connect(&service, &S::isStartingChanged, this, &GlassesRenderer::isStartingChanged);
    connect(&service, &S::glassesSettingsChanged, this, &GlassesRenderer::glassesSettingsChanged);
    connect(&service, &S::rendererEnded, this, &GlassesRenderer::ended);
  }

  bool isConnected() const override { return service_.isConnected(); }
  bool isStarting() const override { return service_.isStarting(); }
  std::optional<ar_driver_utils::GlassesSettingsUpdate> glassesSettings() const override {
    return service_.glassesSettings();
  }
  QCoro::Task<void> sendMessageToRiRidid(ipc_messages::ServerMessage message) override {
    return service_.sendMessageToRiRidid(std::move(message));
  }
  QCoro::Task<void> syncGlassesSettingsFromRiRidid() override {
    return service_.syncGlassesSettingsFromRiRidid();
  }
  QCoro::Task<bool> startArServer(QString feature, services::native::ArDevice device,
                                  services::ArServerType server,
                                  services::ArServerArgs args) override {
    co_await service_.startArServer(std::move(feature), std::move(device), server, std::move(args));
    co_return service_.processId() != 0;
  }
  QCoro::Task<void> stopRiRididProcessIfRunning() override {
    return service_.stopRiRididProcessIfRunning();
  }
  std::shared_ptr<void> fusionEvents(FusionListener listener) override {
    return service_.fusionEvents(std::move(listener));
  }

 private:
  services::RiRididService& service_;
};

}  // namespace

std::shared_ptr<GlassesRenderer> GlassesRenderer::of(services::RiRididService& service) {
  return std::make_shared<RiRididGlassesRenderer>(service);
}

std::shared_ptr<GlassesRenderer> GlassesRenderer::fromLocator() {
  auto* service = core::Locator::instance().find<services::RiRididService>();
  return service ? of(*service) : nullptr;
}

void GlassesRenderer::sendGlassesCommand(ar_driver_utils::FusionCommand command) {
  (void)sendMessageToRiRidid(ipc_messages::ServerMessage{
      ipc_messages::server_message::GlassesCommand{std::move(command)}});
}

}  // namespace app::services
