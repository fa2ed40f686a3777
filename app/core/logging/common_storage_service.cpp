#include "app/core/logging/common_storage_service.h"

#include "app/core/locator.h"

namespace app::core::logging {

platform::Result<CommonStorageService*> CommonStorageService::init() {
  auto store = Preferences::shared_default();
  if (!store) return platform::fail(platform::ErrorKind::NotFound, store.error().text);
  return &Locator::instance().add(std::make_unique<CommonStorageService>(std::move(*store)),
                                  QStringLiteral("CommonStorageService"));
}

CommonStorageService& CommonStorageService::to() {
  return Locator::instance().get<CommonStorageService>();
}

}  // namespace app::core::logging
