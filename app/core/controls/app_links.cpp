#include "app/core/controls/app_links.h"

#ifndef ORVELXR_DOCS_SITE
#define ORVELXR_DOCS_SITE ""
#endif
#ifndef ORVELXR_WEB_SITE
#define ORVELXR_WEB_SITE ""
#endif
#ifndef ORVELXR_LEGAL_NOTICE
#define ORVELXR_LEGAL_NOTICE "\u00A9 OrvelXR. All rights reserved."
#endif
#ifndef ORVELXR_DONATION_PAGE
#define ORVELXR_DONATION_PAGE ""
#endif

namespace app::core::controls {

namespace {

QString docs_page(const char* path) {
  QString site = QStringLiteral(ORVELXR_DOCS_SITE);
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  // Without a site there is no page: a bare path would send the browser nowhere.
  if (site.isEmpty()) return {};
  return site + QLatin1String(path);
}

}  // namespace

QString AppLinks::docsPage(const QString& path) { return docs_page(path.toUtf8().constData()); }

QString AppLinks::docs() { return docs_page("/docs/getting-started/"); }

QString AppLinks::features() { return docs_page("/docs/category/features-1"); }

QString AppLinks::immersiveSpace() { return docs_page("/docs/features/immersive-space"); }

QString AppLinks::legalNotice() { return QString::fromUtf8(ORVELXR_LEGAL_NOTICE); }

QString AppLinks::contact() { return QStringLiteral(ORVELXR_WEB_SITE); }

QString AppLinks::support() { return QStringLiteral(ORVELXR_DONATION_PAGE); }

}  // namespace app::core::controls
