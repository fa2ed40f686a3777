#pragma once
// Counts the app's starts and keeps the date of the first one, for a later review prompt.

#include <QObject>

#include "app/core/preferences.h"

namespace app::services::analytics {

inline constexpr auto kTimesLaunchedKey = "should_review_times_launched";
inline constexpr auto kFirstLaunchDateKey = "should_review_first_launch_date";

class AppReviewTracker {
 public:
  explicit AppReviewTracker(core::Preferences& preferences) : preferences_(preferences) {}
  void recordLaunch();

 private:
  core::Preferences& preferences_;
};

class UserFeedbackService : public QObject {
  Q_OBJECT
 public:
  explicit UserFeedbackService(core::Preferences& preferences, QObject* parent = nullptr)
      : QObject(parent), tracker_(preferences) {}
  UserFeedbackService& init() {
    tracker_.recordLaunch();
    return *this;
  }

 private:
  AppReviewTracker tracker_;
};

}  // namespace app::services::analytics
