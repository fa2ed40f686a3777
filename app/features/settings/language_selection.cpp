#include "app/features/settings/language_selection.h"

#include "app/core/l10n/app_locales.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/services/storage_service.h"

#include <QVariantMap>

namespace app::features::settings {
using core::Locator;
namespace AppLocales = core::l10n::AppLocales;
using core::l10n::canonical_language_code;
using core::l10n::LangVo;
using core::l10n::S;

LanguageSelectionController::LanguageSelectionController(QObject* parent)
    : LanguageSelectionController(Locator::instance().get<services::StorageService>(), parent) {}

LanguageSelectionController::LanguageSelectionController(services::StorageService& storage,
                                                         QObject* parent)
    : QObject(parent), storage_(storage), stored_(storage.appLocale()) {}

QVariantList LanguageSelectionController::languages() const {
  QVariantList tiles;
  for (const LangVo& language : AppLocales::languages()) {
    // The language code stands in a chip where the flag emoji would go: without an emoji font
    // (a plain Debian desktop) the regional-indicator pairs show as boxed letters.
    tiles.append(QVariantMap{{"title", language.nativeName},
                             {"badge", language.code.toUpper()},
                             {"subtitle", language.englishName},
                             {"code", language.code},
                             {"checked", stored_ == language.code}});
  }
  return tiles;
}

void LanguageSelectionController::select(const QString& code) {
  const std::optional<QString> choice =
      code.isEmpty() ? std::nullopt
                     : std::optional<QString>(canonical_language_code(QLocale(code)));
  storage_.setAppLocale(choice);
  S::instance().preheat(choice ? std::optional<QLocale>(QLocale(*choice)) : std::nullopt);
  Q_EMIT closeRequested();
}

}  // namespace app::features::settings
