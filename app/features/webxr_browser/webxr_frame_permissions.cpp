#include "app/features/webxr_browser/webxr_frame_permissions.h"

#include <QWebEnginePage>

namespace app::features::webxr_browser {
namespace {

// Scheme, host and port, with the scheme's default port filled in.
bool same_origin(const QUrl& a, const QUrl& b) {
  const auto port = [](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const int fallback = scheme == QLatin1String("https")  ? 443
                         : scheme == QLatin1String("http") ? 80
                                                           : -1;
    return url.port(fallback);
  };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

}  // namespace

bool permissionMayBeAsked(const QUrl& requester, const QUrl& topFrame, int feature) {
  // A request must name where it comes from; only local files have no host.
  const bool local = requester.scheme() == QLatin1String("file");
  if (!requester.isValid() || (requester.host().isEmpty() && !local)) return false;
  if (same_origin(requester, topFrame)) return true;
  // The embedded frames' policy: "accelerometer; autoplay; clipboard-write; encrypted-media;
  // gyroscope; picture-in-picture; web-share; xr-spatial-tracking; camera; microphone". Of the
  // engine's requests only the capture devices are in it.
  switch (static_cast<QWebEnginePage::Feature>(feature)) {
    case QWebEnginePage::MediaAudioCapture:
    case QWebEnginePage::MediaVideoCapture:
    case QWebEnginePage::MediaAudioVideoCapture:
      return true;
    default:
      return false;
  }
}

}  // namespace app::features::webxr_browser
