#pragma once
// What Chromium inside the WebXR browser is started with, set before the web engine starts: it
// reads its sandbox switch and flags from the environment once.

#include <QString>

namespace app::features::webxr_browser {

/// The environment Chromium is to see.
struct ChromiumEnvironment {
  QString flags;  ///< QTWEBENGINE_CHROMIUM_FLAGS
  bool disableSandbox = false;
};

/// Chromium refuses to start its sandbox for root and would end the program: root runs without
/// it. WebGL runs on a software rasteriser too (llvmpipe is on Chromium's GPU block list, and
/// pages would not draw at all without a GPU).
ChromiumEnvironment chromiumEnvironment(bool root, const QString& flags, bool sandboxDisabled);

/// Applies chromiumEnvironment() to this process; before QtWebEngineQuick::initialize().
void prepareChromiumEnvironment();

/// The warning the browser logs when it opens as root, or nothing for another user.
QString sandboxWarning(bool root);

}  // namespace app::features::webxr_browser
