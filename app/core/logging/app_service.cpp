#include "app/core/logging/app_service.h"

#include <QJSEngine>

#include "app/core/locator.h"

#ifndef ORVELXR_APP_VERSION
#define ORVELXR_APP_VERSION ""
#endif
#ifndef ORVELXR_PACKAGE_NAME
#define ORVELXR_PACKAGE_NAME ""
#endif

namespace app::core::logging {

PackageInfo built_package_info() {
  return {QStringLiteral(ORVELXR_APP_VERSION), QStringLiteral(ORVELXR_PACKAGE_NAME)};
}

AppService::AppService(PackageInfo source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

AppService* AppService::create(QQmlEngine*, QJSEngine*) {
  if (auto* registered = Locator::instance().find<AppService>()) {
    QJSEngine::setObjectOwnership(registered, QJSEngine::CppOwnership);
    return registered;
  }
  auto* service = new AppService(built_package_info());
  (void)service->init();  // an empty version text shows what is missing
  return service;
}

platform::Result<void> AppService::init() { return loadAppVersion(); }

platform::Result<void> AppService::loadAppVersion() {
  if (source_.version.isEmpty() || source_.packageName.isEmpty()) {
    return platform::fail(platform::ErrorKind::NotFound,
                          "The application's package information cannot be read");
  }
  appVersion_ = source_.version;
  packageName_ = source_.packageName;
  return {};
}

}  // namespace app::core::logging
