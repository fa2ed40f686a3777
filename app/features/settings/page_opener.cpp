#include "app/features/settings/page_opener.h"

#include <QFile>

#include "app/core/router.h"
#include "app/features/settings/log.h"

namespace app::features::settings {

bool pageExists(const QString& page) { return QFile::exists(QStringLiteral(":/OrvelXr/") + page); }

QCoro::Task<std::optional<QVariant>> openPage(QString page, QVariantMap properties) {
  auto& router = core::AppRouter::shared();
  if (!pageExists(page)) {
    log()->error(QStringLiteral("The page %1 is not part of this build").arg(page));
    co_return std::nullopt;
  }
  if (!router.hasContext()) {
    log()->error(QStringLiteral("No navigator to open %1").arg(page));
    co_return std::nullopt;
  }
  co_return co_await router.push(page, properties);
}

}  // namespace app::features::settings
