#include "app/features/webxr_browser/webxr_navigation_policy.h"

#include <QStringList>

namespace app::features::webxr_browser {

NavigationDecision decideNavigation(const QUrl& url, bool mainFrame, bool userClickedLink) {
  static const QStringList kInTab{"http", "https", "file", "chrome", "data", "javascript", "about",
                                  // Qt WebEngine's own internal pages and blob downloads.
                                  "blob", "qrc"};
  const QString scheme = url.scheme().toLower();
  if (kInTab.contains(scheme)) return NavigationDecision::Load;
  if (scheme == QLatin1String("orvelxr") || scheme.isEmpty()) return NavigationDecision::Block;
  return mainFrame && userClickedLink ? NavigationDecision::AskToOpenOutside
                                      : NavigationDecision::Block;
}

bool bridgeAllowedFor(const QUrl& pageUrl) {
  const QString scheme = pageUrl.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("file");
}

QUrl resolveAddress(const QString& text, const QString& searchUrlPrefix) {
  const QString typed = text.trimmed();
  const QUrl url(typed, QUrl::TolerantMode);
  if (url.isValid() && !url.scheme().isEmpty()) return url;
  return QUrl(searchUrlPrefix + QString::fromLatin1(QUrl::toPercentEncoding(typed)),
              QUrl::StrictMode);
}

}  // namespace app::features::webxr_browser
