#include "app/core/l10n/orvel_xr_localizations.h"

#include "app/core/l10n/log.h"

namespace app::core::l10n {
namespace {

void log_misuse(const QString& language, const QString& key, const char* what) {
  log()->error("The {} localisation table {} {}", language.toStdString(), what, key.toStdString());
}

QVariantHash fixed_entries(const Table& table) {
  QVariantHash values;
  for (const QString& key : table.keys) {
    const Entry& entry = table.entries[key];
    if (entry.parameters.isEmpty()) values.insert(key, entry.text);
  }
  return values;
}

}  // namespace

OrvelXrLocalizations::OrvelXrLocalizations(Table table, QObject* parent)
    : QQmlPropertyMap(this, parent), table_(std::move(table)) {
  insert(fixed_entries(table_));
  freeze();
}

QString OrvelXrLocalizations::text(const QString& key) const {
  const Entry* entry = table_.find(key);
  if (entry == nullptr || !entry->parameters.isEmpty()) {
    log_misuse(table_.language, key, entry == nullptr ? "has no entry" : "needs parameters for");
    return key;
  }
  return entry->text;
}

QString OrvelXrLocalizations::format(const QString& key, const QStringList& arguments) const {
  const Entry* entry = table_.find(key);
  if (entry == nullptr) {
    log_misuse(table_.language, key, "has no entry");
    return key;
  }
  return fill(*entry, arguments);
}

QString OrvelXrLocalizations::format(const QString& key, const QVariant& first) const {
  return format(key, QStringList{first.toString()});
}

QString OrvelXrLocalizations::format(const QString& key, const QVariant& first,
                                     const QVariant& second) const {
  return format(key, QStringList{first.toString(), second.toString()});
}

QString OrvelXrLocalizations::format(const QString& key, const QVariant& first,
                                     const QVariant& second, const QVariant& third) const {
  return format(key, QStringList{first.toString(), second.toString(), third.toString()});
}

QVariant OrvelXrLocalizations::updateValue(const QString& key, const QVariant&) {
  return value(key);
}

const QList<QLocale>& supported_locales() {
  static const QList<QLocale> locales{QLocale(QLocale::German),   QLocale(QLocale::English),
                                      QLocale(QLocale::Spanish),  QLocale(QLocale::French),
                                      QLocale(QLocale::Japanese), QLocale(QLocale::Russian),
                                      QLocale(QLocale::Chinese)};
  return locales;
}

QString canonical_language_code(const QLocale& locale) {
  return QLocale::languageToCode(locale.language());
}

bool is_supported(const QLocale& locale) {
  const QLocale::Language language = locale.language();
  return std::any_of(
      supported_locales().begin(), supported_locales().end(),
      [language](const QLocale& supported) { return supported.language() == language; });
}

tl::expected<std::unique_ptr<OrvelXrLocalizations>, L10nError> lookup_orvel_xr_localizations(
    const QLocale& locale) {
  if (!is_supported(locale)) {
    return tl::unexpected(L10nError{
        L10nErrorKind::unsupported_locale,
        QStringLiteral("OrvelXrLocalizations.delegate failed to load unsupported locale \"%1\". "
                       "This is likely an issue with the localisation code; please report it "
                       "with a sample application and the localisation configuration that was "
                       "used.")
            .arg(locale.name())});
  }
  auto table = load_table(canonical_language_code(locale));
  if (!table) return tl::unexpected(table.error());
  return std::make_unique<OrvelXrLocalizations>(std::move(*table));
}

}  // namespace app::core::l10n
