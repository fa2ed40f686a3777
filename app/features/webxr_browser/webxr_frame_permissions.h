#pragma once
// Which permission requests of a tab's page reach the user. The top frame may ask for anything
// the engine asks about; an embedded frame of another origin only for what the browser's
// policy for embedded frames grants them (camera and microphone among the engine's requests),
// never for the location, the screen, notifications or the pointer lock.

#include <QUrl>

namespace app::features::webxr_browser {

/// Whether the user is asked about `feature` (a QWebEnginePage::Feature) requested by a frame of
/// `requester`'s origin on a page whose top frame shows `topFrame`; otherwise it is denied.
bool permissionMayBeAsked(const QUrl& requester, const QUrl& topFrame, int feature);

}  // namespace app::features::webxr_browser
