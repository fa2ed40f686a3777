#include "app/services/analytics/user_feedback_service.h"

#include <QDateTime>

namespace app::services::analytics {

void AppReviewTracker::recordLaunch() {
  const QString times = QString::fromLatin1(kTimesLaunchedKey);
  (void)preferences_.set_int(times, preferences_.get_int(times).value_or(0) + 1);
  const QString first = QString::fromLatin1(kFirstLaunchDateKey);
  if (!preferences_.contains(first)) {
    (void)preferences_.set_text(first, QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
  }
}

}  // namespace app::services::analytics
