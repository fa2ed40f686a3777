#pragma once
// The storage and native-bridge services registered as start-up registers them, for screen tests
// whose pages take their services from the locator: over the test's native API and a preferences
// file of its own. The locator is emptied first and again when this goes, so declare it before
// the QML engine that uses it.

#include <filesystem>
#include <memory>

#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/storage_service.h"

namespace app::testing {

class RegisteredScreenServices {
 public:
  RegisteredScreenServices(services::native::NativeCoreApi& api,
                           const std::filesystem::path& preferences)
      : storage(add_storage(api, preferences)),
        bridge(core::Locator::instance().add<services::native::NativeBridgeService>(
            std::make_unique<services::native::NativeBridgeService>(api, storage),
            QStringLiteral("NativeBridgeService"))) {}
  ~RegisteredScreenServices() { core::Locator::instance().clear(); }
  RegisteredScreenServices(const RegisteredScreenServices&) = delete;
  RegisteredScreenServices& operator=(const RegisteredScreenServices&) = delete;

  services::StorageService& storage;
  services::native::NativeBridgeService& bridge;

 private:
  static services::StorageService& add_storage(services::native::NativeCoreApi& api,
                                               const std::filesystem::path& preferences) {
    auto& locator = core::Locator::instance();
    // The texts are the locator's too: they come back in the language the test chose.
    auto& texts = core::l10n::S::instance();
    const bool had_texts = texts.has_current();
    const auto language = texts.preferred_locale();
    locator.clear();
    if (had_texts) core::l10n::S::instance().preheat(language);
    auto& storage = locator.add<services::StorageService>(
        std::make_unique<services::StorageService>(api), QStringLiteral("StorageService"));
    (void)storage.init(std::make_shared<core::Preferences>(preferences));
    return storage;
  }
};

}  // namespace app::testing
