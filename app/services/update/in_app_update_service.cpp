#include "app/services/update/in_app_update_service.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickItem>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/services/localized_text.h"
#include "app/services/update/feed_updater.h"
#include "app/services/update/log.h"

#include <QCoro/QCoroTimer>

namespace app::services::update {
namespace {

QString map_text(const QVariant& value) {
  return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

}  // namespace

UpdatePageHost router_page_host() {
  UpdatePageHost host;
  host.has_context = [] { return core::AppRouter::shared().hasContext(); };
  host.show_only = [](const QVariantMap& item, std::function<void()> removed) {
    auto& router = core::AppRouter::shared();
    router.go(QString::fromLatin1(kUpdatePage), {{QStringLiteral("item"), item}});
    QQuickItem* navigator = router.navigator();
    auto* page = navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
    if (page == nullptr) {
      removed();
      return;
    }
    QObject::connect(page, &QObject::destroyed, [removed = std::move(removed)] { removed(); });
  };
  return host;
}

InAppUpdateService::InAppUpdateService(std::shared_ptr<Updater> updater, QString feed_base,
                                       UpdatePageHost host, UpdateDelays delays, QObject* parent)
    : QObject(parent),
      updater_(std::move(updater)),
      feed_base_(std::move(feed_base)),
      host_(std::move(host)),
      delays_(delays) {}

InAppUpdateService* InAppUpdateService::create(QQmlEngine*, QJSEngine*) {
  if (auto* registered = core::Locator::instance().find<InAppUpdateService>()) {
    QJSEngine::setObjectOwnership(registered, QJSEngine::CppOwnership);
    return registered;
  }
  // A screen shown before start-up (or in a test) gets a service whose checks report that this
  // run has no update feed.
  auto* service = new InAppUpdateService(std::make_shared<FeedUpdater>(FeedUpdaterSettings{}), {});
  service->init();
  return service;
}

InAppUpdateService& InAppUpdateService::init() {
  initUpdater();
  return *this;
}

void InAppUpdateService::initUpdater() {
  auto failed = [](const UpdaterError& error) {
    log()->error(QStringLiteral("Error In Checking Update ") + error.text);
  };
  if (auto added = updater_->addListener(this); !added) return failed(added.error());
  while (feed_base_.endsWith(QLatin1Char('/'))) feed_base_.chop(1);
  const QString feed = feed_base_.isEmpty() ? QString() : feed_base_ + QLatin1String(kFeedPath);
  if (auto set = updater_->setFeedURL(feed); !set) {
    // A build without a feed is an expected state, not a fault.
    if (set.error().kind == UpdaterError::Kind::NotConfigured && feed.isEmpty()) {
      log()->info(set.error().text);
      return;
    }
    return failed(set.error());
  }
  if (auto set = updater_->setScheduledCheckInterval(kScheduledCheckSeconds); !set) {
    return failed(set.error());
  }
}

QCoro::Task<UpdaterResult<void>> InAppUpdateService::ask(bool inBackground) {
  auto done = co_await updater_->checkForUpdates(inBackground);
  if (done) log()->debug(QStringLiteral("Check for update done"));
  co_return done;
}

QCoro::Task<void> InAppUpdateService::checkForUpdates(bool inBackground) {
  QPointer<InAppUpdateService> self(this);
  log()->debug(QStringLiteral("Checking for update in background: ") +
               (inBackground ? QStringLiteral("true") : QStringLiteral("false")));
  auto first = co_await ask(inBackground);
  if (first || !self) co_return;
  log()->error(QStringLiteral("Error In Checking Update ") + first.error().text);
  co_await QCoro::sleepFor(delays_.retry);
  if (!self) co_return;
  log()->debug(QStringLiteral("Checking for update again"));
  auto second = co_await ask(inBackground);
  if (!second) log()->error(QStringLiteral("Error In Checking Update ") + second.error().text);
}

void InAppUpdateService::startCheck(bool inBackground) {
  // Without a feed a check the user asked for could only fail: say so instead of staying silent.
  if (!inBackground && !hasFeed()) {
    core::dialogs::UI::presentWarning(
        localized("settingsNoUpdateFeed",
                  "This build has no update feed: updates come with a new build."),
        std::chrono::seconds(4));
    return;
  }
  (void)checkForUpdates(inBackground);
}

void InAppUpdateService::emit_status(UpdateStatus status) {
  log()->debug(QStringLiteral("UpdateStatus: ") + status.text());
  status_ = std::move(status);
  Q_EMIT statusChanged();
}

QVariantMap InAppUpdateService::page_item(const ReleaseItem& item) {
  return {{QStringLiteral("displayVersion"), item.displayVersion},
          {QStringLiteral("description"), item.description}};
}

void InAppUpdateService::blockForUpdate(const ReleaseItem& item) {
  if (!host_.has_context || !host_.has_context()) return;
  if (page_open_) {
    log()->debug(QStringLiteral("Update view is already open"));
    return;
  }
  page_open_ = true;
  Q_EMIT pageOpenChanged();
  QPointer<InAppUpdateService> self(this);
  host_.show_only(page_item(item), [self] {
    if (!self) return;
    self->page_open_ = false;
    Q_EMIT self->pageOpenChanged();
  });
}

void InAppUpdateService::onUpdaterCheckingForUpdate(const std::vector<ReleaseItem>& items) {
  QVariantList maps;
  for (const auto& item : items) maps.push_back(item.toMap());
  log()->debug(QStringLiteral("InAppUpdate: onUpdaterCheckingForUpdate ") + map_text(maps));
  emit_status({UpdateStatusType::checkingForUpdate,
               localized("commonCheckingForUpdate", "Checking for update")});
}

void InAppUpdateService::onUpdaterUpdateAvailable(const std::optional<ReleaseItem>& item) {
  log()->debug(QStringLiteral("InAppUpdate: onUpdaterUpdateAvailable ") +
               (item ? map_text(item->toMap()) : QStringLiteral("null")));
  blockForUpdate(item.value_or(ReleaseItem{}));
  emit_status(
      {UpdateStatusType::updateAvailable, localized("commonUpdateAvailable", "Update available")});
}

void InAppUpdateService::onUpdaterUpdateNotAvailable(const std::optional<QString>& error) {
  log()->debug(QStringLiteral("InAppUpdate: onUpdaterUpdateNotAvailable ") +
               error.value_or(QStringLiteral("null")));
  emit_status({UpdateStatusType::updateNotAvailable,
               localized("commonUpdateNotAvailable", "Update not available")});
}

void InAppUpdateService::onUpdaterUpdateDownloaded(const ReleaseItem& item) {
  log()->debug(QStringLiteral("InAppUpdate: onUpdaterUpdateDownloaded ") + map_text(item.toMap()));
  emit_status({UpdateStatusType::updateDownloaded,
               localized("commonDownloadingUpdate", "Downloading update")});
}

void InAppUpdateService::onUpdaterBeforeQuitForUpdate(const ReleaseItem& item) {
  log()->debug(QStringLiteral("InAppUpdate: onUpdaterBeforeQuitForUpdate ") +
               map_text(item.toMap()));
  emit_status({UpdateStatusType::beforeQuitForUpdate,
               localized("commonUpdateDownloadedRestart",
                         "Update downloaded, please restart the app to apply the update")});
}

void InAppUpdateService::onUpdaterError(const std::optional<QString>& error) {
  log()->debug(QStringLiteral("InAppUpdate: onUpdaterError ") +
               error.value_or(QStringLiteral("null")));
  if (error && error->contains(QLatin1String("up to date"))) {
    emit_status({UpdateStatusType::updateNotAvailable,
                 localized("commonUpdateNotAvailable", "Update not available")});
    return;
  }
  emit_status({UpdateStatusType::error,
               localized("commonUpdateCheckError", "Error checking for update: {error}",
                         {error.value_or(QString())})});
}

}  // namespace app::services::update
