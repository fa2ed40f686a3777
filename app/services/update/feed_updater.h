#pragma once
// The application updater: reads the update feed (HTTPS, bounded), offers only signed Linux
// releases newer than the running one, and in the foreground fetches the package (bounded by its
// declared length), checks its Ed25519 signature over the exact bytes, hands it to the installer
// and restarts into the new program. A program installed by the system is not replaced: "Update"
// opens the download page.

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/error.h"
#include "app/services/update/updater.h"

namespace app::services::update {

/// Installs a checked package; the error text says why it could not.
using PackageInstaller = std::function<core::Result<void>(const std::filesystem::path& package,
                                                          const ReleaseItem& item)>;

struct FeedUpdaterSettings {
  QString currentVersion;
  /// The raw Ed25519 public key; without one nothing is ever installed.
  QByteArray publicKey;
  /// Whether the running program lives in a folder of the user's own that may be replaced.
  bool userInstall = false;
  PackageInstaller install;
  /// Starts the installed program in place of this one; called once an install succeeded.
  std::function<void()> restart;
  /// Opens the download page for a program installed by the system.
  std::function<bool(const QUrl&)> openUrl;
  /// Where a release without a page of its own is downloaded by hand.
  QString downloadPage;
  /// The private folder of downloads in progress.
  std::filesystem::path downloadFolder;
  std::int64_t maxFeedBytes = 1 << 20;
  std::int64_t maxPackageBytes = std::int64_t{512} << 20;
  std::chrono::milliseconds feedTimeout = std::chrono::seconds(30);
  std::chrono::milliseconds packageTimeout = std::chrono::seconds(60);
};

/// The build's settings: its version, its key resource, the install folder of the running
/// program and the browser.
FeedUpdaterSettings built_updater_settings();

class FeedUpdater : public QObject, public Updater {
  Q_OBJECT
 public:
  explicit FeedUpdater(FeedUpdaterSettings settings, QObject* parent = nullptr);
  ~FeedUpdater() override;

  UpdaterResult<void> addListener(UpdaterListener* listener) override;
  UpdaterResult<void> setFeedURL(const QString& url) override;
  UpdaterResult<void> setScheduledCheckInterval(int seconds) override;
  QCoro::Task<UpdaterResult<void>> checkForUpdates(bool inBackground) override;

  bool scheduled() const { return timer_.isActive(); }

 private:
  template <class F>
  void tell(F&& event);
  QCoro::Task<core::Result<std::filesystem::path>> fetch_package(const ReleaseItem& item);

  FeedUpdaterSettings settings_;
  QUrl feed_;
  std::vector<UpdaterListener*> listeners_;
  std::unique_ptr<QNetworkAccessManager> network_;
  QTimer timer_;
  bool checking_ = false;
};

}  // namespace app::services::update
