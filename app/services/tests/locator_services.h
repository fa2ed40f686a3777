#pragma once
// The services start-up registers in the Locator, over the real native_core library: files,
// storage, the renderer service with its link, the native bridge and the virtual displays. For
// tests that drive screens, which find their services through the Locator.

#include <QCoro/QCoroTask>
#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/services/file_service.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/native_core_lib.h"
#include "app/services/native/renderer_requests.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"

namespace app::services::testing {

class LocatorServices {
 public:
  /// `folder` holds the services' files; `delays` replace the renderer service's own.
  LocatorServices(const std::filesystem::path& library, const std::filesystem::path& folder,
                  std::optional<RendererDelays> delays = std::nullopt) {
    // Emptied first: the texts and the presenters below are the locator's too.
    auto& locator = core::Locator::instance();
    locator.clear();
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    app_log();
    core::dialogs::Presenters::shared().setHost(&host_);
    auto loaded = QCoro::waitFor(lib.init_at(library));
    if (!loaded) {
      error_ = loaded.error().text;
      return;
    }
    files = &locator.add(
        std::make_unique<FileService>(
            UserFolders{folder / "cache", folder / "docs", folder / "data/orvel_xr", folder / "P"},
            [](const QString&) { return true; }, [](const QString&) {}),
        QStringLiteral("FileService"));
    files->init();
    storage =
        &locator.add(std::make_unique<StorageService>(lib.api()), QStringLiteral("StorageService"));
    if (!storage->init(std::make_shared<core::Preferences>(folder / "ui_preferences.json"))) {
      error_ = "the storage did not open";
      return;
    }
    riridid =
        &locator.add(delays ? std::make_unique<RiRididService>(lib.api(), *storage, *files, *delays)
                            : std::make_unique<RiRididService>(lib.api(), *storage, *files),
                     QStringLiteral("RiRididService"));
    QCoro::waitFor(riridid->init());
    link = new native::RiRididRendererLink(*riridid, riridid);
    bridge = &locator.add(std::make_unique<native::NativeBridgeService>(lib.api(), *storage),
                          QStringLiteral("NativeBridgeService"));
    if (auto started = QCoro::waitFor(bridge->init(*link)); !started) {
      error_ = "the native bridge did not start";
      return;
    }
    displays = &locator.add(std::make_unique<native::VirtualDisplayService>(lib.api(), *link),
                            QStringLiteral("VirtualDisplayService"));
    if (auto started = displays->init(*bridge); !started) {
      error_ = "the virtual display service did not start";
    }
  }
  ~LocatorServices() {
    core::dialogs::Presenters::shared().setHost(nullptr);
    core::Locator::instance().clear();
  }
  LocatorServices(const LocatorServices&) = delete;
  LocatorServices& operator=(const LocatorServices&) = delete;

  /// Empty once every service runs; else what failed.
  const std::string& error() const { return error_; }

  native::NativeCoreLib lib;
  FileService* files = nullptr;
  StorageService* storage = nullptr;
  RiRididService* riridid = nullptr;
  native::RiRididRendererLink* link = nullptr;
  native::NativeBridgeService* bridge = nullptr;
  native::VirtualDisplayService* displays = nullptr;

 private:
  QObject host_;
  std::string error_;
};

}  // namespace app::services::testing
