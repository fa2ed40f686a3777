#pragma once
// Which language the table is shown in: the user's choice, else the operating system's preferred
// languages in their order, else English.

#include <QLocale>
#include <QStringList>

#include <optional>

namespace app::core::l10n {

/// The candidates in order: `preferred` when set, every entry of `system_languages` (BCP 47
/// tags as the system reports them), then English.
QList<QLocale> preference_list(const std::optional<QLocale>& preferred,
                               const QStringList& system_languages);

/// The supported locale (language only) of the first candidate whose language the table has.
/// A regional system locale alone ("de-DE") gives its own language rather than the English
/// that ends the list.
QLocale resolve_locale(const QList<QLocale>& candidates);

}  // namespace app::core::l10n
