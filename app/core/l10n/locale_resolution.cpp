#include "app/core/l10n/locale_resolution.h"

#include "app/core/l10n/orvel_xr_localizations.h"

namespace app::core::l10n {

QList<QLocale> preference_list(const std::optional<QLocale>& preferred,
                               const QStringList& system_languages) {
  QList<QLocale> candidates;
  if (preferred) candidates.append(*preferred);
  for (const QString& tag : system_languages) candidates.append(QLocale(tag));
  candidates.append(QLocale(QLocale::English));
  return candidates;
}

QLocale resolve_locale(const QList<QLocale>& candidates) {
  for (const QLocale& candidate : candidates) {
    for (const QLocale& supported : supported_locales())
      if (supported.language() == candidate.language()) return supported;
  }
  return QLocale(QLocale::English);
}

}  // namespace app::core::l10n
