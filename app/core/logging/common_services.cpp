#include "app/core/logging/common_services.h"

#include "app/core/locator.h"
#include "app/core/logging/app_service.h"
#include "app/core/logging/common_storage_service.h"
#include "app/core/logging/logger_service.h"

namespace app::core::logging {

platform::Result<void> initCommonServices(const std::optional<QString>& log_folder) {
  initLogger(log_folder);
  if (auto storage = CommonStorageService::init(); !storage) {
    return tl::unexpected(storage.error());
  }
  auto& app = Locator::instance().add(std::make_unique<AppService>(built_package_info()),
                                      QStringLiteral("AppService"));
  return app.init();
}

}  // namespace app::core::logging
