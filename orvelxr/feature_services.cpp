#include "orvelxr/feature_services.h"

#include <memory>

#include "app/core/locator.h"
#include "app/features/app_mover/app_mover_manager.h"
#include "app/features/game_mode/vrto3d_json_manager.h"
#include "app/services/riridid_service.h"

namespace orvelxr {

app::core::startup::FeatureServices feature_services() {
  using app::features::app_mover::AppMoverLinks;
  using app::features::app_mover::AppMoverManager;
  using app::services::RiRididService;
  app::core::startup::FeatureServices features;
  features.before_hotkeys = [] {
    app::core::Locator::instance()
        .add(std::make_unique<app::features::game_mode::Vrto3dJsonManager>(),
             QStringLiteral("Vrto3dJsonManager"))
        .init();
  };
  features.after_bridge = [](app::services::native::NativeCoreApi& api, RiRididService& renderer) {
    auto& mover = AppMoverManager::registerInLocator(AppMoverLinks::fromApp(api));
    QObject::connect(&renderer, &RiRididService::bringAppToCurrentDisplayRequested, &mover,
                     [&mover] { (void)mover.showAppMoverAtCursor(); });
  };
  return features;
}

}  // namespace orvelxr
