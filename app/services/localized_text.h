#pragma once
// A text of the localisation table for a service that may run before the table is loaded.

#include <QString>

#include "app/core/l10n/s.h"

namespace app::services {

/// The loaded table's text of `key`; `english` while no table is loaded yet.
inline QString localized(const char* key, const char* english) {
  const auto& s = core::l10n::S::instance();
  return s.has_current() ? s.text(QString::fromLatin1(key)) : QString::fromUtf8(english);
}

}  // namespace app::services
