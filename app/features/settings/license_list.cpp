#include "app/features/settings/license_list.h"

#include <QVariantMap>

#include "app/core/licenses.h"

namespace app::features::settings {

QVariantList LicenseList::entries() const {
  QVariantList list;
  for (const auto& entry : core::LicenseRegistry::shared().entries()) {
    list.append(QVariantMap{{QStringLiteral("packages"), entry.packages.join(QStringLiteral(", "))},
                            {QStringLiteral("text"), entry.paragraphs.join(QLatin1Char('\n'))}});
  }
  return list;
}

}  // namespace app::features::settings
