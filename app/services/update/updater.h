#pragma once
// The application updater as the in-app update uses it: a listener for its events, the feed, the
// interval of its own checks, and a check on request.

#include <QString>

#include <optional>
#include <vector>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/services/update/update_status.h"

namespace app::services::update {

struct UpdaterError {
  enum class Kind { NotConfigured, Busy, Failed };
  Kind kind = Kind::Failed;
  QString text;
};

template <class T>
using UpdaterResult = tl::expected<T, UpdaterError>;

/// Receives every event of the updater, on the UI thread.
class UpdaterListener {
 public:
  virtual ~UpdaterListener() = default;
  virtual void onUpdaterCheckingForUpdate(const std::vector<ReleaseItem>& items) = 0;
  virtual void onUpdaterUpdateAvailable(const std::optional<ReleaseItem>& item) = 0;
  virtual void onUpdaterUpdateNotAvailable(const std::optional<QString>& error) = 0;
  virtual void onUpdaterUpdateDownloaded(const ReleaseItem& item) = 0;
  virtual void onUpdaterBeforeQuitForUpdate(const ReleaseItem& item) = 0;
  virtual void onUpdaterError(const std::optional<QString>& error) = 0;
};

class Updater {
 public:
  virtual ~Updater() = default;
  virtual UpdaterResult<void> addListener(UpdaterListener* listener) = 0;
  virtual UpdaterResult<void> setFeedURL(const QString& url) = 0;
  virtual UpdaterResult<void> setScheduledCheckInterval(int seconds) = 0;
  /// In the foreground an available update is also fetched and installed; in the background it
  /// is only reported. Either way the outcome arrives as events.
  virtual QCoro::Task<UpdaterResult<void>> checkForUpdates(bool inBackground) = 0;
};

}  // namespace app::services::update
