#pragma once
// The app's side of the in-app update: configures the updater at start-up, starts checks, turns
// the updater's events into the latest `UpdateStatus`, and as soon as an update is available
// replaces the whole interface with the blocking update page.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "app/services/update/updater.h"

class QQmlEngine;
class QJSEngine;

namespace app::services::update {

inline constexpr auto kFeedPath = "/api/appcast";
inline constexpr int kScheduledCheckSeconds = 3600;
inline constexpr auto kUpdatePage = "features/update/UpdateView.qml";

/// Where the blocking page is shown: the root navigator, whose whole stack it replaces.
struct UpdatePageHost {
  /// False while there is no navigator yet.
  std::function<bool()> has_context;
  /// Shows the page alone for `item`; `removed` runs once the page has left the navigator.
  std::function<void(const QVariantMap& item, std::function<void()> removed)> show_only;
};

/// The root navigator of the app's router.
UpdatePageHost router_page_host();

struct UpdateDelays {
  std::chrono::milliseconds retry = std::chrono::seconds(5);
};

class InAppUpdateService : public QObject, public UpdaterListener {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
  Q_PROPERTY(QString statusType READ statusTypeName NOTIFY statusChanged)
  Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
  Q_PROPERTY(bool pageOpen READ pageOpen NOTIFY pageOpenChanged)

 public:
  /// `feed_base`: the update service's address ("" when this build has none).
  InAppUpdateService(std::shared_ptr<Updater> updater, QString feed_base,
                     UpdatePageHost host = router_page_host(), UpdateDelays delays = {},
                     QObject* parent = nullptr);

  /// The registered service.
  static InAppUpdateService* create(QQmlEngine*, QJSEngine*);

  InAppUpdateService& init();
  void initUpdater();

  QCoro::Task<void> checkForUpdates(bool inBackground);
  /// The same, without waiting, for buttons; a check the user asks for in a build without a
  /// feed only tells the user so.
  Q_INVOKABLE void startCheck(bool inBackground);
  /// Whether this build names an update feed at all.
  bool hasFeed() const { return !feed_base_.isEmpty(); }

  void emit_status(UpdateStatus status);
  void blockForUpdate(const ReleaseItem& item);

  void onUpdaterCheckingForUpdate(const std::vector<ReleaseItem>& items) override;
  void onUpdaterUpdateAvailable(const std::optional<ReleaseItem>& item) override;
  void onUpdaterUpdateNotAvailable(const std::optional<QString>& error) override;
  void onUpdaterUpdateDownloaded(const ReleaseItem& item) override;
  void onUpdaterBeforeQuitForUpdate(const ReleaseItem& item) override;
  void onUpdaterError(const std::optional<QString>& error) override;

  const std::optional<UpdateStatus>& status() const { return status_; }
  bool hasStatus() const { return status_.has_value(); }
  QString statusTypeName() const { return status_ ? type_name(status_->type) : QString(); }
  QString statusMessage() const { return status_ ? status_->message : QString(); }
  bool pageOpen() const { return page_open_; }

  /// The page's fields of a release: "displayVersion" and "description".
  static QVariantMap page_item(const ReleaseItem& item);

 Q_SIGNALS:
  void statusChanged();
  void pageOpenChanged();

 private:
  QCoro::Task<UpdaterResult<void>> ask(bool inBackground);

  std::shared_ptr<Updater> updater_;
  QString feed_base_;
  UpdatePageHost host_;
  UpdateDelays delays_;
  std::optional<UpdateStatus> status_;
  bool page_open_ = false;
};

}  // namespace app::services::update
