#pragma once
// A text of the localisation table for a service that may run before the table is loaded.

#include <QRegularExpression>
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
/// is the table's English text, its placeholders ("{error}") filled in order.
inline QString localized(const char* key, const char* english, const QStringList& arguments) {
  const auto& s = core::l10n::S::instance();
  if (s.has_current()) return s.format(QString::fromLatin1(key), arguments);
  static const QRegularExpression placeholder(QStringLiteral(R"(\{\w+\})"));
  const QString text = QString::fromUtf8(english);
  QString out;
  qsizetype from = 0;
  qsizetype next = 0;
  for (const auto& match : placeholder.globalMatch(text)) {
    out += text.mid(from, match.capturedStart() - from);
    out += next < arguments.size() ? arguments[next++] : match.captured();
    from = match.capturedEnd();
  }
  return out + text.mid(from);
}

}  // namespace app::services
