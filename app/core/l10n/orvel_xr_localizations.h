#pragma once
// The localisation table of one language, as screens and services read it: QML reads a fixed
// entry as a property (`S.current.settingsLanguage`) and builds a parameterised one with
// `format` (`S.current.format("arError", text)`), C++ calls `text` and `format`.

#include "app/core/l10n/table.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QLocale>
#include <QQmlPropertyMap>
#include <QVariant>

#include <memory>

namespace app::core::l10n {

class OrvelXrLocalizations : public QQmlPropertyMap {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString localeName READ locale_name CONSTANT)

 public:
  explicit OrvelXrLocalizations(Table table, QObject* parent = nullptr);

  /// The language code of the table ("de").
  QString locale_name() const { return table_.language; }

  /// A fixed entry's text. A key the table lacks, or one that takes parameters, is a programming
  /// fault: it is logged and the key itself is shown.
  QString text(const QString& key) const;

  /// A parameterised entry's text with `arguments` in the order the entry takes them.
  QString format(const QString& key, const QStringList& arguments) const;

  Q_INVOKABLE QString format(const QString& key, const QVariant& first) const;
  Q_INVOKABLE QString format(const QString& key, const QVariant& first,
                             const QVariant& second) const;
  Q_INVOKABLE QString format(const QString& key, const QVariant& first, const QVariant& second,
                             const QVariant& third) const;

  const Table& table() const { return table_; }

 protected:
  /// The table is read-only from QML.
  QVariant updateValue(const QString& key, const QVariant& input) override;

 private:
  Table table_;
};

/// The languages of the table by language code only, in the table's order: de, en, es, fr, ja,
/// ru, zh.
const QList<QLocale>& supported_locales();

/// The locale's language code in Qt's canonical form ("de" for "de_AT", "he" for "iw").
QString canonical_language_code(const QLocale& locale);

/// True when the locale's language (script and country aside) is one of the table's.
bool is_supported(const QLocale& locale);

/// A new table object for the locale's language, or the unsupported-locale error.
tl::expected<std::unique_ptr<OrvelXrLocalizations>, L10nError> lookup_orvel_xr_localizations(
    const QLocale& locale);

}  // namespace app::core::l10n
