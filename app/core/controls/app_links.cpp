#include "app/core/controls/app_links.h"

#ifndef ORVELXR_DOCS_SITE
#define ORVELXR_DOCS_SITE ""
#endif
#ifndef ORVELXR_WEB_SITE
#define ORVELXR_WEB_SITE ""
#endif
#ifndef ORVELXR_DONATION_PAGE
#define ORVELXR_DONATION_PAGE ""
#endif

namespace app::core::controls {

QString AppLinks::docs() {
  QString site = QStringLiteral(ORVELXR_DOCS_SITE);
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  return site + QStringLiteral("/docs/getting-started/");
}

QString AppLinks::contact() { return QStringLiteral(ORVELXR_WEB_SITE); }

QString AppLinks::support() { return QStringLiteral(ORVELXR_DONATION_PAGE); }

}  // namespace app::core::controls
