#pragma once
// The languages the user can choose, in the order the language screen lists them.

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace app::core::l10n {

class OrvelXrLocalizations;

/// One selectable language.
struct LangVo {
  QString nativeName;   ///< In its own script ("Deutsch"); the tile title and the settings label.
  QString englishName;  ///< The tile subtitle in every UI language.
  QString code;         ///< Two-letter language code.
  QString flagChar;     ///< A flag emoji: a pair of regional-indicator letters.
  QLocale locale;       ///< The language code alone.
};

namespace AppLocales {

/// en, zh, ja, de, es, fr, ru.
const std::vector<LangVo>& languages();
QList<QLocale> supported_locales();
/// The entry of the locale's language (script and country aside), or none.
std::optional<LangVo> of(const QLocale& locale);

}  // namespace AppLocales

/// The value of the settings screen's language tile: "System" in the UI language when nothing is
/// stored, else the chosen language's own name, else (a code outside the list) the code itself.
QString language_label(const std::optional<QString>& stored_code,
                       const OrvelXrLocalizations& texts);

}  // namespace app::core::l10n
