#pragma once
// The renderer's services as start-up makes them, over the real native_core library and the real
// renderer on the fake platform, for end-to-end tests. Test programs sit in build/tests, the
// library in build/lib and the renderer in build/bin.

#include <QCoro/QCoroTask>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/l10n/s.h"
#include "app/core/preferences.h"
#include "app/services/file_service.h"
#include "app/services/native/native_core_lib.h"
#include "app/services/riridid_service.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"

namespace app::services::testing {

inline std::filesystem::path build_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

class RealRendererServices {
 public:
  static std::filesystem::path library() { return build_folder() / "lib" / "libnative_core.so"; }
  static std::filesystem::path renderer() { return build_folder() / "bin" / "xr_stage"; }
  /// Whether both are built; a test skips otherwise.
  static bool built() {
    return std::filesystem::exists(library()) && std::filesystem::exists(renderer());
  }

  RealRendererServices() : home(renderer()) {
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    app_log();
    auto loaded = QCoro::waitFor(lib.init_at(library()));
    if (!loaded) {
      error_ = loaded.error().text;
      return;
    }
    files = std::make_unique<FileService>(
        UserFolders{home / "cache", home / "docs", home / "data/orvel_xr", home / "P"},
        [](const QString&) { return true; }, [](const QString&) {});
    files->init();
    storage = std::make_unique<StorageService>(lib.api());
    if (!storage->init(std::make_shared<core::Preferences>(home / "ui_preferences.json"))) {
      error_ = "the storage did not open";
      return;
    }
    riridid = std::make_unique<RiRididService>(
        lib.api(), *storage, *files,
        RendererDelays{std::chrono::milliseconds(10), std::chrono::milliseconds(100),
                       std::chrono::seconds(20)});
    QCoro::waitFor(riridid->init());
    if (!events_until([] { return log_mentions("ArSocket: Server started") > 0; })) {
      error_ = "the renderer link did not start:\n" + app_log();
    }
  }

  /// Empty once every service runs; else what failed.
  const std::string& error() const { return error_; }

  RendererHome home;
  native::NativeCoreLib lib;
  std::unique_ptr<FileService> files;
  std::unique_ptr<StorageService> storage;
  std::unique_ptr<RiRididService> riridid;

 private:
  std::string error_;
};

}  // namespace app::services::testing
