#include "app/features/webxr_browser/webxr_page_scripts.h"

#include <QFile>

namespace app::features::webxr_browser {
namespace {

core::Result<QString> readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return core::fail(core::ErrorKind::NotFound, QStringLiteral("cannot read %1").arg(path));
  return QString::fromUtf8(file.readAll());
}

}  // namespace

core::Result<std::vector<WebxrPageScript>> loadWebxrPageScripts() {
  const QString assets = QStringLiteral(":/OrvelXr/assets/webxr_browser/");
  // The bridge script: Qt's web-channel client, our bridge object, the vendored emulation
  // runtime unchanged, and our adapter that drives it.
  const QStringList bridgeParts{QStringLiteral(":/qtwebchannel/qwebchannel.js"),
                                assets + QStringLiteral("orvel_bridge.js"),
                                assets + QStringLiteral("iwer/iwer.min.js"),
                                assets + QStringLiteral("iwe_webview_adapter.js")};
  auto youtube = readResource(assets + QStringLiteral("webview_youtube_360.js"));
  if (!youtube) return tl::unexpected(youtube.error());
  auto orientation = readResource(assets + QStringLiteral("webview_device_orientation.js"));
  if (!orientation) return tl::unexpected(orientation.error());
  QString bridge;
  for (const auto& part : bridgeParts) {
    auto text = readResource(part);
    if (!text) return tl::unexpected(text.error());
    bridge += *text + QStringLiteral("\n;\n");
  }
  return std::vector<WebxrPageScript>{
      {QStringLiteral("webview_youtube_360.js"), *youtube, true, false},
      {QStringLiteral("webview_device_orientation.js"), *orientation, true, false},
      {QStringLiteral("iwe.webview.min.js"), bridge, false, false},
      {QStringLiteral("orvel_announce"), QString::fromLatin1(kAnnounceSnippet), false, true},
  };
}

}  // namespace app::features::webxr_browser
