#include "app/core/startup.h"

#include <QCoreApplication>

#include "app/core/locator.h"
#include "app/core/logging/common_services.h"
#include "app/core/logging/logger_service.h"
#include "app/core/window_manager.h"
#include "app/services/file_service.h"
#include "app/services/neighbour_services.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"
#include "app/services/tray_service.h"
#include "platform/global_hotkeys.h"

namespace app::core::startup {
namespace {

using logging::LoggerService;
namespace svc = app::services;

tl::unexpected<StartupError> failed(const char* kind, const QString& text) {
  return tl::unexpected(StartupError{QString::fromLatin1(kind), text});
}

template <class T>
T& add(std::unique_ptr<T> service, const char* name) {
  return Locator::instance().add<T>(std::move(service), QString::fromLatin1(name));
}

}  // namespace

QStringList service_order() {
  return {QStringLiteral("FileService"),          QStringLiteral("CefService"),
          QStringLiteral("DeepLinkService"),      QStringLiteral("StorageService"),
          QStringLiteral("AnalyticsService"),     QStringLiteral("TrayService"),
          QStringLiteral("Vrto3dJsonManager"),    QStringLiteral("HotkeyService"),
          QStringLiteral("PolyHavenService"),     QStringLiteral("RiRididService"),
          QStringLiteral("NativeBridgeService"),  QStringLiteral("AppMoverManager"),
          QStringLiteral("VirtualDisplayService")};
}

QCoro::Task<tl::expected<void, StartupError>> initialize(NativeCoreLib& native) {
  // Every later bridged call needs the library.
  if (auto loaded = co_await native.init(); !loaded)
    co_return failed("native_core", loaded.error());
  auto& window = WindowManager::shared();

  // Hot keys left by a run that ended abnormally must not fire until the hot-key service
  // registers its own.
  if (auto cleared = platform::global_hotkeys()->unregister_all(); !cleared) {
    LoggerService::shared().debug(QStringLiteral("Could not clear global hot keys: %1")
                                      .arg(QString::fromStdString(cleared.error().text)));
  }

  auto log_path = co_await native.api().get_log_path();
  std::optional<QString> log_folder;
  if (log_path && *log_path) log_folder = QString::fromStdString(**log_path);
  if (auto common = logging::initCommonServices(log_folder); !common) {
    co_return failed("common services", QString::fromStdString(common.error().text));
  }

  auto& files = add(std::make_unique<svc::FileService>(), "FileService").init();
  add(std::make_unique<svc::CefService>(), "CefService").init();
  add(std::make_unique<svc::PendingService<svc::DeepLinkServiceTag>>(), "DeepLinkService");
  auto& storage = add(std::make_unique<svc::StorageService>(native.api()), "StorageService");
  if (auto opened = storage.init(); !opened) {
    co_return failed("StorageService", QString::fromStdString(opened.error().text));
  }
  add(std::make_unique<svc::AnalyticsService>(), "AnalyticsService");
  add(std::make_unique<svc::TrayService>([] { return QStringLiteral("Show"); }), "TrayService")
      .init();
  add(std::make_unique<svc::Vrto3dJsonManager>(), "Vrto3dJsonManager").init();
  add(std::make_unique<svc::PendingService<svc::HotkeyServiceTag>>(), "HotkeyService");
  add(std::make_unique<svc::PolyHavenService>(), "PolyHavenService");
  auto& renderer =
      add(std::make_unique<svc::RiRididService>(native.api(), storage, files), "RiRididService");
  // Creates the link server object; the server itself starts a second later.
  co_await renderer.init();
  add(std::make_unique<svc::PendingService<svc::NativeBridgeServiceTag>>(), "NativeBridgeService");
  add(std::make_unique<svc::AppMoverManager>(), "AppMoverManager");
  add(std::make_unique<svc::PendingService<svc::VirtualDisplayServiceTag>>(),
      "VirtualDisplayService");

  // A renderer left running by an earlier run that ended abnormally.
  co_await renderer.stopRiRididProcessIfRunning();

  if (!window.ready_to_show()) co_return failed("window", QStringLiteral("the window is missing"));
  window.set_title(QString::fromLatin1(kWindowTitle));
  window.show();
  co_return tl::expected<void, StartupError>{};
}

}  // namespace app::core::startup
