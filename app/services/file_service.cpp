#include "app/services/file_service.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <system_error>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/licenses.h"
#include "app/core/locator.h"
#include "app/services/log.h"

namespace app::services {
namespace {

namespace fs = std::filesystem;

constexpr auto kAppFolder = "orvel_xr";
constexpr auto kSdkLibrary = "libglasses.so";

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// An XDG base folder: the variable when it is absolute (the XDG rules ignore relative ones),
// else the default below the home folder.
fs::path xdg_folder(const char* variable, const char* below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "/") / below_home;
}

// Whether the glasses SDK's folder was added for this process; the locator holds it.
struct SdkFolderAdded {
  std::atomic<bool> added{false};
};

std::atomic<bool>& dll_directory_added() {
  return core::Locator::instance()
      .get_or_add<SdkFolderAdded>(QStringLiteral("SdkFolderAdded"),
                                  [] { return std::make_shared<SdkFolderAdded>(); })
      .added;
}

}  // namespace

UserFolders UserFolders::of_this_user() {
  UserFolders folders;
  folders.cache = xdg_folder("XDG_CACHE_HOME", ".cache") / kAppFolder;
  folders.application = xdg_folder("XDG_DATA_HOME", ".local/share") / kAppFolder;
  folders.documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  std::error_code error;
  const fs::path self = fs::canonical("/proc/self/exe", error);
  folders.program = error ? fs::current_path() : self.parent_path();
  return folders;
}

QString VitureSdk::sdkPath(const QString& folder, const fs::path& program) {
  // Joining an absolute folder replaces the program folder.
  const fs::path library = program / folder.toStdString() / kSdkLibrary;
  if (!dll_directory_added().exchange(true)) _addDllDirectory(text(library.parent_path()));
  return text(library);
}

bool VitureSdk::dllDirectoryAdded() { return dll_directory_added().load(); }

void VitureSdk::_addDllDirectory(const QString& folder) {
  // Linux has no per-process library folder to add: the renderer is given the library's full
  // path and loads it from there.
  log()->debug("glasses SDK folder: {}", folder.toStdString());
}

FileService::FileService(QObject* parent)
    : FileService(
          UserFolders::of_this_user(),
          [](const QString& folder) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
          },
          [](const QString& path) {
            core::dialogs::Presenters::shared().presentError(core::l10n::S::instance().format(
                QStringLiteral("commonOpenFolderFailed"), QStringList{path}));
          },
          parent) {}

FileService::FileService(UserFolders folders, FolderOpener opener, FailurePresenter presenter,
                         QObject* parent)
    : QObject(parent),
      opener_(std::move(opener)),
      presenter_(std::move(presenter)),
      folders_(std::move(folders)) {}

FileService& FileService::init() {
  core::addLicenses();
  std::error_code error;
  // The cache may hold downloads in progress: the user's alone.
  if (fs::create_directories(folders_.cache, error)) ::chmod(folders_.cache.c_str(), 0700);
  if (error) log()->error("cannot create {}: {}", folders_.cache.string(), error.message());
  cachePath_ = text(folders_.cache);
  documentsDirectory_ = text(folders_.documents);
  glassesSdkPath_ = VitureSdk::sdkPath(windowsDllFolderPath(), folders_.program);
  core::addGlassesLicenses();
  return *this;
}

QString FileService::program(const char* name) const { return text(folders_.program / name); }

QString FileService::riRididBinary() const {
  return text(fs::path(windowsDllFolderPath().toStdString()) / rendererBinaryName_.toStdString());
}

QString FileService::bundledRirididAssetsPath() const {
  const fs::path beside = fs::path(riRididBinary().toStdString()).parent_path() / "riridid_assets";
  std::error_code error;
  if (fs::is_directory(beside, error)) return text(beside);
  return getLinuxBundledFilePath(QStringLiteral("riridid_assets"));
}

QString FileService::getLinuxBundledFilePath(const QString& name) const {
  return text(folders_.program) + QStringLiteral("/lib/") + name;
}

QString FileService::riRididAssetsPath() const { return text(folders_.application / "assets"); }

QString FileService::orvelWebEngineDirectory() const {
  return text(folders_.application / "orvel_web_engine");
}

QString FileService::virtualGamepadDriverPath() const {
  return text(folders_.program / "virtual_gamepad_driver" / "vigembus_installer.exe");
}

QString FileService::virtualDisplayDriverFolder() const {
  return program("virtual_display_driver");
}

QString FileService::windowsDllFolderPath() const { return program("binaries"); }

core::Result<void> FileService::openFolder(const QString& path) {
  std::error_code error;
  const fs::path folder = path.toStdString();
  if (!fs::is_directory(folder, error)) {
    fs::create_directories(folder, error);
    if (error) {
      return core::fail(platform::errno_kind(error.value()),
                        QString::fromStdString(error.message()));
    }
  }
  if (!opener_(path)) presenter_(path);
  return {};
}

}  // namespace app::services
