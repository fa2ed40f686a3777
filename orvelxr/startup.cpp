#include "orvelxr/startup.h"

#include <QLocale>

#include "app/core/l10n/s.h"
#include "app/core/launch_links.h"
#include "app/core/locator.h"
#include "app/core/log.h"
#include "app/core/router.h"
#include "app/core/window_manager.h"
#include "app/core/window_placement.h"
#include "app/services/analytics/analytics_service.h"
#include "app/services/app_mover.h"
#include "app/services/deep_link_service.h"
#include "app/services/file_service.h"
#include "app/services/hotkey_service.h"
#include "app/services/localized_text.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/renderer_requests.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/poly_haven_service.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"
#include "app/services/tray_service.h"
#include "app/services/web_engine/cef_service.h"
#include "app/services/web_view_environment.h"
#include "orvelxr/common_services.h"
#include "platform/global_hotkeys.h"

namespace app::core::startup {
namespace {

namespace svc = app::services;
using svc::native::NativeBridgeService;
using svc::native::VirtualDisplayService;

tl::unexpected<StartupError> failed(const char* kind, const QString& text) {
  return tl::unexpected(StartupError{QString::fromLatin1(kind), text});
}

template <class T>
T& add(std::unique_ptr<T> service, const char* name) {
  return Locator::instance().add<T>(std::move(service), QString::fromLatin1(name));
}

// The renderer, the device and the native services the deep links need are found in the locator
// at first use; only the way into game mode is the shell's.
svc::DeepLinkServiceLinks deep_link_links() {
  svc::DeepLinkServiceLinks links;
  links.open_game_mode = [](const QString& service, const svc::ArDevice& device) {
    auto& router = AppRouter::shared();
    if (!router.hasContext()) return false;
    router.goNamed(QStringLiteral("game-mode"), {{QStringLiteral("auto_start_service"), service}},
                   QVariant::fromValue(device));
    return true;
  };
  return links;
}

// The hot keys' app-mover actions find the app mover when they fire: it is registered later.
svc::HotkeyServiceLinks hotkey_links() {
  svc::HotkeyServiceLinks links;
  links.bring_to_focused_display = [] {
    if (auto* mover = svc::app_mover::registered()) (void)mover->bringOrvelXrToFocusedDisplay();
  };
  links.show_app_mover_at_cursor = [] {
    if (auto* mover = svc::app_mover::registered()) (void)mover->showAppMoverAtCursor();
  };
  links.move_all_apps_to_focused_display = [] {
    if (auto* mover = svc::app_mover::registered()) (void)mover->moveAllAppsToFocusedDisplay();
  };
  return links;
}

std::optional<QLocale> stored_locale(const svc::StorageService& storage) {
  const auto code = storage.appLocale();
  if (!code) return std::nullopt;
  return QLocale(*code);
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

QCoro::Task<tl::expected<void, StartupError>> initialize(NativeCoreLib& native,
                                                         const FeatureServices& features) {
  // Every later bridged call needs the library.
  if (auto loaded = co_await native.init(); !loaded)
    co_return failed("native_core", loaded.error().text);
  auto& window = WindowManager::shared();
  auto& api = native.api();

  // Hot keys left by a run that ended abnormally must not fire until the hot-key service
  // registers its own.
  if (auto cleared = platform::global_hotkeys()->unregister_all(); !cleared) {
    log()->debug(QStringLiteral("Could not clear global hot keys: %1")
                     .arg(QString::fromStdString(cleared.error().text)));
  }

  auto log_path = co_await api.get_log_path();
  std::optional<QString> log_folder;
  if (log_path && *log_path) log_folder = QString::fromStdString(**log_path);
  if (auto common = logging::initCommonServices(log_folder); !common) {
    co_return failed("common services", QString::fromStdString(common.error().text));
  }

  auto& files = add(std::make_unique<svc::FileService>(), "FileService");
  files.init();
  // The WebXR browser's shared web-view folder, where this build has a web view.
  (void)svc::initializeWebViewEnvironment(svc::UserFolders::of_this_user().application);
  auto& cef = add(
      std::make_unique<svc::web_engine::CefService>(svc::web_engine::CefServiceSetup::of(files)),
      "CefService");
  co_await cef.init();
  auto& links = add(std::make_unique<svc::DeepLinkService>(deep_link_links()), "DeepLinkService");
  links.init();
  LaunchLinks::shared().set_receiver(
      [&links](const QStringList& arguments) { links.receiveArguments(arguments); });
  auto& storage = add(std::make_unique<svc::StorageService>(api), "StorageService");
  if (auto opened = storage.init(); !opened) {
    co_return failed("StorageService", QString::fromStdString(opened.error().text));
  }
  // Services use localised texts before any screen exists: the tray menu first.
  l10n::S::instance().preheat(stored_locale(storage));
  add(std::make_unique<svc::analytics::AnalyticsService>(), "AnalyticsService");
  add(std::make_unique<svc::TrayService>([] { return svc::localized("actionShow", "Show"); }),
      "TrayService")
      .init();
  if (features.before_hotkeys) features.before_hotkeys();
  add(std::make_unique<svc::HotkeyService>(hotkey_links()), "HotkeyService").init();
  add(std::make_unique<svc::PolyHavenService>(), "PolyHavenService");
  auto& renderer =
      add(std::make_unique<svc::RiRididService>(api, storage, files), "RiRididService");
  co_await renderer.init();
  // Every start is counted before the renderer runs, so a start that fails is counted too.
  renderer.onFeatureStarted = [](const QString& feature, const svc::native::ArDevice& device) {
    auto* analytics = Locator::instance().find<svc::analytics::AnalyticsService>();
    const auto known = svc::analytics::feature_named(feature);
    if (analytics != nullptr && known) analytics->logAppFeature(*known, device);
  };
  auto* link = new svc::native::RiRididRendererLink(renderer, &renderer);
  auto& bridge = add(std::make_unique<NativeBridgeService>(api, storage), "NativeBridgeService");
  // Disconnecting leaves for a fresh home screen, without animation.
  bridge.setNavigateHome(
      [] { AppRouter::shared().go(QStringLiteral("features/home/HomeView.qml"), {}, false); });
  if (auto ready = co_await bridge.init(*link); !ready) {
    co_return failed("NativeBridgeService", QString::fromStdString(ready.error().display()));
  }
  if (features.after_bridge) features.after_bridge(api, renderer);
  auto& displays =
      add(std::make_unique<VirtualDisplayService>(api, *link), "VirtualDisplayService");
  if (auto ready = displays.init(bridge); !ready) {
    co_return failed("VirtualDisplayService", QString::fromStdString(ready.error().display()));
  }
  svc::native::connect_renderer_requests(renderer, displays);
  displays.manageDriver(svc::native::VirtualDisplayDriverProgram::besideProgram());
  // The screens' ways home and to the page that adds a virtual display.
  bridge.setNavigateHome([] { AppRouter::shared().goNamed(QStringLiteral("home")); });
  displays.setAddVirtualDisplayFlow([] {
    (void)AppRouter::shared().push(
        QStringLiteral("features/virtual_displays/AddVirtualDisplays.qml"));
  });

  // A renderer left by an earlier run goes; the start does not wait for it.
  (void)renderer.stopRiRididProcessIfRunning();

  if (!window.ready_to_show()) co_return failed("window", QStringLiteral("the window is missing"));
  window.set_title(QString::fromLatin1(kWindowTitle));
  // Its frame, title bar included, starts inside the work area.
  window.set_position(app::core::initialWindowPosition(app::core::current_screens()));
  window.show();
  co_return tl::expected<void, StartupError>{};
}

CloseServices close_services() {
  CloseServices services;
  services.stop_renderer = [] {
    if (auto* renderer = Locator::instance().find<svc::RiRididService>()) {
      (void)renderer->stopRiRididProcessIfRunning();
    }
  };
  services.virtual_display_ids = []() -> QCoro::Task<core::Result<std::set<std::uint32_t>>> {
    auto* displays = Locator::instance().find<VirtualDisplayService>();
    if (displays == nullptr) co_return std::set<std::uint32_t>{};
    auto ids = co_await displays->getVirtualDisplayIds();
    if (!ids) {
      co_return core::fail(core::ErrorKind::Failed, QString::fromStdString(ids.error().display()));
    }
    co_return *ids;
  };
  services.remove_all_virtual_displays = []() -> QCoro::Task<core::Result<void>> {
    if (auto* displays = Locator::instance().find<VirtualDisplayService>()) {
      co_await displays->removeAll();
    }
    co_return core::Result<void>{};
  };
  return services;
}

}  // namespace app::core::startup
