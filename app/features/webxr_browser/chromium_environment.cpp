#include "app/features/webxr_browser/chromium_environment.h"

#include <unistd.h>

#include <QStringList>

namespace app::features::webxr_browser {

ChromiumEnvironment chromiumEnvironment(bool root, const QString& flags, bool sandboxDisabled) {
  ChromiumEnvironment out;
  const QString gpu = QStringLiteral("--ignore-gpu-blocklist");
  out.flags = flags;
  if (!flags.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(gpu)) {
    out.flags = flags.isEmpty() ? gpu : flags + QLatin1Char(' ') + gpu;
  }
  out.disableSandbox = sandboxDisabled || root;
  return out;
}

void prepareChromiumEnvironment() {
  const auto environment =
      chromiumEnvironment(::geteuid() == 0, qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"),
                          !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"));
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", environment.flags.toUtf8());
  if (environment.disableSandbox) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QString sandboxWarning(bool root) {
  if (!root) return {};
  return QStringLiteral(
      "Running as root: the WebXR browser's pages run without Chromium's sandbox");
}

}  // namespace app::features::webxr_browser
