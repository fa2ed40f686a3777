#pragma once
// A text of the localisation table for a service that may run before the table is loaded.

#include <QString>
#include <QStringList>

#include "app/core/l10n/s.h"

namespace app::services {

/// The loaded table's text of `key`; `english` while no table is loaded yet.
inline QString localized(const char* key, const char* english) {
  const auto& s = core::l10n::S::instance();
  return s.has_current() ? s.text(QString::fromLatin1(key)) : QString::fromUtf8(english);
}

/// The same for an entry that takes parameters, in the order the entry takes them; `english`
/// holds them as %1, %2, ...
inline QString localized(const char* key, const char* english, const QStringList& arguments) {
  const auto& s = core::l10n::S::instance();
  if (s.has_current()) return s.format(QString::fromLatin1(key), arguments);
  QString text = QString::fromUtf8(english);
  for (const auto& argument : arguments) text = text.arg(argument);
  return text;
}

}  // namespace app::services
