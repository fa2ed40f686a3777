#pragma once
// Which navigations a tab's page may make: web and local schemes load in the tab; an
// "orvelxr:" link never leaves it (those links start modes of this program); other schemes go
// to the system only for a link the user clicked in the main frame, after asking.

#include <QUrl>

namespace app::features::webxr_browser {

enum class NavigationDecision {
  Load,
  Block,
  /// Stay on the page and ask the user whether the system should open the link.
  AskToOpenOutside,
};

NavigationDecision decideNavigation(const QUrl& url, bool mainFrame, bool userClickedLink);

/// Whether a page of this origin may talk to the bridge (http, https and file only).
bool bridgeAllowedFor(const QUrl& pageUrl);

/// The address a typed text leads to: the text itself when it has a scheme, else a search for
/// it (percent-encoded, so "+", "&" and "#" stay part of the query).
QUrl resolveAddress(const QString& text, const QString& searchUrlPrefix);

}  // namespace app::features::webxr_browser
