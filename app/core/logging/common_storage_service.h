#pragma once
// The common part's handle on the UI's preferences store, opened once at start-up.

#include <memory>

#include "app/core/preferences.h"
#include "platform/error.h"

namespace app::core::logging {

class CommonStorageService {
 public:
  explicit CommonStorageService(std::shared_ptr<Preferences> preferences)
      : preferences_(std::move(preferences)) {}

  /// Opens the preferences store and registers the service in the locator.
  static platform::Result<CommonStorageService*> init();
  /// The registered service.
  static CommonStorageService& to();

  Preferences& preferences() const { return *preferences_; }

 private:
  std::shared_ptr<Preferences> preferences_;
};

}  // namespace app::core::logging
