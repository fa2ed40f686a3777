#include "app/services/update/feed_updater.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/logging/app_service.h"
#include "app/services/online_http.h"
#include "app/services/update/appcast.h"
#include "app/services/update/package_install.h"
#include "app/services/update/package_signature.h"

namespace app::services::update {
namespace {

tl::unexpected<UpdaterError> failed(UpdaterError::Kind kind, const QString& text) {
  return tl::unexpected(UpdaterError{kind, text});
}

// A fresh private folder below `parent` for one download.
std::optional<std::filesystem::path> private_folder(const std::filesystem::path& parent) {
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  ::chmod(parent.c_str(), 0700);
  std::string pattern = (parent / "update-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::filesystem::path(pattern);
}

}  // namespace

FeedUpdater::FeedUpdater(FeedUpdaterSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      network_(std::make_unique<QNetworkAccessManager>()) {
  connect(&timer_, &QTimer::timeout, this, [this] { (void)checkForUpdates(true); });
}

FeedUpdater::~FeedUpdater() {
  // A check still running ends here with its requests: it must find nobody left to tell.
  listeners_.clear();
  network_.reset();
}

template <class F>
void FeedUpdater::tell(F&& event) {
  const auto listeners = listeners_;
  for (auto* listener : listeners) event(*listener);
}

UpdaterResult<void> FeedUpdater::addListener(UpdaterListener* listener) {
  if (listener == nullptr) return failed(UpdaterError::Kind::Failed, QStringLiteral("No listener"));
  listeners_.push_back(listener);
  return {};
}

UpdaterResult<void> FeedUpdater::setFeedURL(const QString& url) {
  if (url.isEmpty()) {
    return failed(UpdaterError::Kind::NotConfigured,
                  QStringLiteral("This build has no update feed"));
  }
  const QUrl feed(url);
  if (!online::allowed_url(feed)) {
    return failed(
        UpdaterError::Kind::NotConfigured,
        QStringLiteral("The update feed is not a secure address: ") + online::loggable_url(feed));
  }
  feed_ = feed;
  return {};
}

UpdaterResult<void> FeedUpdater::setScheduledCheckInterval(int seconds) {
  if (seconds <= 0) {
    return failed(UpdaterError::Kind::Failed,
                  QStringLiteral("The check interval must be positive"));
  }
  timer_.start(std::chrono::seconds(seconds));
  return {};
}

QCoro::Task<core::Result<std::filesystem::path>> FeedUpdater::fetch_package(
    const ReleaseItem& item) {
  if (item.length > settings_.maxPackageBytes) {
    co_return core::fail(core::ErrorKind::Refused,
                         QStringLiteral("The update package is larger than allowed"));
  }
  auto folder = private_folder(settings_.downloadFolder);
  if (!folder) {
    co_return core::fail(core::ErrorKind::Failed,
                         QStringLiteral("No private folder for the download"));
  }
  const auto path = *folder / "package";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  QFile file;
  if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    if (fd >= 0) ::close(fd);
    co_return core::fail(core::ErrorKind::Failed, QStringLiteral("The download cannot be stored"));
  }
  online::HttpRequest request;
  request.url = QUrl(item.url);
  request.max_bytes = item.length;
  request.timeout = settings_.packageTimeout;
  auto answer = co_await online::send_to(*network_, std::move(request), file);
  file.close();
  auto fail = [&](core::ErrorKind kind, const QString& why) -> core::Result<std::filesystem::path> {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    return core::fail(kind, why);
  };
  if (!answer) co_return fail(core::ErrorKind::Failed, answer.error().text);
  if (answer->status != 200) {
    co_return fail(core::ErrorKind::Failed,
                   QStringLiteral("The update package could not be downloaded (status %1)")
                       .arg(answer->status));
  }
  QFile check(QString::fromStdString(path.string()));
  if (!check.open(QIODevice::ReadOnly) || check.size() != item.length) {
    co_return fail(core::ErrorKind::Refused,
                   QStringLiteral("The update package has not the announced size"));
  }
  const uchar* bytes = check.size() > 0 ? check.map(0, check.size()) : nullptr;
  const bool signed_by_us =
      bytes != nullptr &&
      signature_matches(settings_.publicKey, item.edSignature, reinterpret_cast<const char*>(bytes),
                        static_cast<std::size_t>(check.size()));
  check.close();
  if (!signed_by_us) {
    co_return fail(core::ErrorKind::Refused,
                   QStringLiteral("The update package's signature is not valid"));
  }
  co_return path;
}

QCoro::Task<UpdaterResult<void>> FeedUpdater::checkForUpdates(bool inBackground) {
  if (checking_) co_return failed(UpdaterError::Kind::Busy, QStringLiteral("A check is running"));
  QPointer<FeedUpdater> self(this);
  checking_ = true;
  struct Done {
    QPointer<FeedUpdater> self;
    ~Done() {
      if (self) self->checking_ = false;
    }
  } done{self};

  tell([](UpdaterListener& l) { l.onUpdaterCheckingForUpdate({}); });
  if (feed_.isEmpty()) {
    tell([](UpdaterListener& l) {
      l.onUpdaterError(QStringLiteral("This build has no update feed"));
    });
    co_return UpdaterResult<void>{};
  }
  online::HttpRequest request;
  request.url = feed_;
  request.max_bytes = settings_.maxFeedBytes;
  request.timeout = settings_.feedTimeout;
  auto answer = co_await online::send(*network_, std::move(request));
  if (!self) co_return UpdaterResult<void>{};
  auto report = [this](const QString& text) {
    tell([&](UpdaterListener& l) { l.onUpdaterError(text); });
  };
  if (!answer) {
    report(answer.error().text);
    co_return UpdaterResult<void>{};
  }
  if (answer->status != 200) {
    report(QStringLiteral("The update feed answered with status %1").arg(answer->status));
    co_return UpdaterResult<void>{};
  }
  auto items = parse_appcast(answer->body);
  if (!items) {
    report(items.error().text);
    co_return UpdaterResult<void>{};
  }
  auto newest = newest_update(*items, settings_.currentVersion);
  if (!newest) {
    tell([](UpdaterListener& l) { l.onUpdaterUpdateNotAvailable(std::nullopt); });
    co_return UpdaterResult<void>{};
  }
  tell([&](UpdaterListener& l) { l.onUpdaterUpdateAvailable(newest); });
  if (inBackground) co_return UpdaterResult<void>{};

  if (!settings_.userInstall) {
    // The system's package manager owns this program; the user updates it from the page.
    const QUrl page(online::allowed_url(QUrl(newest->link)) ? newest->link
                                                            : settings_.downloadPage);
    if (!online::allowed_url(page) || !settings_.openUrl || !settings_.openUrl(page)) {
      report(QStringLiteral("The download page cannot be opened"));
    }
    co_return UpdaterResult<void>{};
  }
  auto package = co_await fetch_package(*newest);
  if (!self) co_return UpdaterResult<void>{};
  if (!package) {
    report(package.error().text);
    co_return UpdaterResult<void>{};
  }
  tell([&](UpdaterListener& l) { l.onUpdaterUpdateDownloaded(*newest); });
  auto installed = settings_.install
                       ? settings_.install(*package, *newest)
                       : core::Result<void>(core::fail(core::ErrorKind::NotSupported,
                                                       QStringLiteral("No installer")));
  std::error_code ignored;
  std::filesystem::remove_all(package->parent_path(), ignored);
  if (!installed) {
    report(installed.error().text);
    co_return UpdaterResult<void>{};
  }
  tell([&](UpdaterListener& l) { l.onUpdaterBeforeQuitForUpdate(*newest); });
  if (settings_.restart) settings_.restart();
  co_return UpdaterResult<void>{};
}

}  // namespace app::services::update
