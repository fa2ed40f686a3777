#pragma once
// Where the UI's files lie: the renderer beside the program, the driver folders, the web-engine
// runtime, the caches and the glasses SDK library. Built from the running program's folder, the
// user's XDG folders and fixed names; nothing is configurable.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

#include <tl/expected.hpp>

#include "app/core/error.h"

namespace app::services {

/// The per-user folders the places are built from.
struct UserFolders {
  std::filesystem::path cache;        // "$XDG_CACHE_HOME/orvel_xr"
  std::filesystem::path documents;    // the user's documents folder
  std::filesystem::path application;  // "$XDG_DATA_HOME/orvel_xr": lasting content of ours
  std::filesystem::path program;      // the folder of the running program

  /// This user's folders by the XDG rules and the program's folder from /proc/self/exe.
  static UserFolders of_this_user();
};

/// The glasses SDK library beside the renderer.
class VitureSdk {
 public:
  /// The library in `folder` (a relative folder is taken below the program's folder). The first
  /// call in the process also adds the folder to the library search path.
  static QString sdkPath(const QString& folder, const std::filesystem::path& program);
  /// Whether the search-path step has run in this process.
  static bool dllDirectoryAdded();

 private:
  static void _addDllDirectory(const QString& folder);
};

class FileService : public QObject {
  Q_OBJECT

 public:
  /// Shows a folder in the file manager; false when that failed.
  using FolderOpener = std::function<bool(const QString& folder)>;
  /// Tells the user that a folder could not be opened.
  using FailurePresenter = std::function<void(const QString& path)>;

  explicit FileService(QObject* parent = nullptr);
  FileService(UserFolders folders, FolderOpener opener, FailurePresenter presenter,
              QObject* parent = nullptr);

  /// Creates the cache folder (private to the user) and fixes the SDK path. Runs once.
  FileService& init();

  QString riRididBinary() const;
  QString bundledRirididAssetsPath() const;
  QString getLinuxBundledFilePath(const QString& name) const;
  QString riRididAssetsPath() const;
  QString orvelWebEngineDirectory() const;
  QString cefDirectory() const { return orvelWebEngineDirectory(); }
  QString virtualGamepadDriverPath() const;
  QString virtualDisplayDriverFolder() const;
  QString windowsDllFolderPath() const;
  QString glassesSdkPath() const { return glassesSdkPath_; }
  QString documentsDirectory() const { return documentsDirectory_; }
  QString rendererBinaryName() const { return rendererBinaryName_; }

  /// Creates the folder when missing and shows it; a failure to create it is returned, a failure
  /// to show it is presented to the user.
  core::Result<void> openFolder(const QString& path);

 private:
  QString program(const char* name) const;

  FolderOpener opener_;
  FailurePresenter presenter_;
  UserFolders folders_;
  QString cachePath_;
  QString documentsDirectory_;
  QString rendererBinaryName_ = QStringLiteral("xr_stage");
  QString glassesSdkPath_;
};

}  // namespace app::services
