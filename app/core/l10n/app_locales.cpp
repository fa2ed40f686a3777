#include "app/core/l10n/app_locales.h"

#include "app/core/l10n/orvel_xr_localizations.h"

namespace app::core::l10n {
namespace {

/// The flag of a two-letter region ("DE") as its regional-indicator pair.
QString flag_of(const char region[3]) {
  QString flag;
  for (int i = 0; i < 2; ++i) {
    const char32_t letter = U'\U0001F1E6' + static_cast<char32_t>(region[i] - 'A');
    flag += QString::fromUcs4(&letter, 1);
  }
  return flag;
}

LangVo entry(const char* native_name, const char* english_name, const char* code,
             const char region[3]) {
  return {QString::fromUtf8(native_name), QString::fromUtf8(english_name), QString::fromUtf8(code),
          flag_of(region), QLocale(QString::fromUtf8(code))};
}

}  // namespace

namespace AppLocales {

const std::vector<LangVo>& languages() {
  static const std::vector<LangVo> list{
      entry("English", "English", "en", "GB"), entry("中文", "Chinese Simplified", "zh", "CN"),
      entry("日本語", "Japanese", "ja", "JP"), entry("Deutsch", "German", "de", "DE"),
      entry("Español", "Spanish", "es", "ES"), entry("Français", "French", "fr", "FR"),
      entry("Русский", "Russian", "ru", "RU"),
  };
  return list;
}

QList<QLocale> supported_locales() {
  QList<QLocale> locales;
  for (const LangVo& language : languages()) locales.append(language.locale);
  return locales;
}

std::optional<LangVo> of(const QLocale& locale) {
  for (const LangVo& language : languages())
    if (language.locale.language() == locale.language()) return language;
  return std::nullopt;
}

}  // namespace AppLocales

QString language_label(const std::optional<QString>& stored_code,
                       const OrvelXrLocalizations& texts) {
  if (!stored_code || stored_code->isEmpty())
    return texts.text(QStringLiteral("settingsSystemLanguage"));
  if (auto language = AppLocales::of(QLocale(*stored_code))) return language->nativeName;
  return *stored_code;
}

}  // namespace app::core::l10n
