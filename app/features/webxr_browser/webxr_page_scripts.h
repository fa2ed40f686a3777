#pragma once
// The four scripts every tab's page gets, in order: the 360° video fixes and the device
// orientation (all frames, at document start), the bridge with the WebXR emulation (top frame,
// document start), and the announcement (top frame, document end).

#include <QString>

#include <vector>

#include "app/core/error.h"

namespace app::features::webxr_browser {

struct WebxrPageScript {
  QString name;
  QString sourceCode;
  bool runsOnSubFrames = false;
  /// At document end instead of document start.
  bool atDocumentReady = false;
};

/// Calls the page's announcement when it has one; also run on every handshake request.
inline constexpr auto kAnnounceSnippet =
    "if (typeof window.__OrvelWebXRAnnounceReady === 'function') "
    "window.__OrvelWebXRAnnounceReady();";

/// Leaves page fullscreen and ends the WebXR session; each step swallows its own error.
inline constexpr auto kExitSnippet =
    "(async () => {"
    " try { if (document.fullscreenElement !== null && document.exitFullscreen)"
    " await document.exitFullscreen(); } catch (e) {}"
    " try { await window.__OrvelWebXR?.endSession?.(); } catch (e) {}"
    "})();";

/// Reads the packaged scripts; the error names the one that is missing.
core::Result<std::vector<WebxrPageScript>> loadWebxrPageScripts();

}  // namespace app::features::webxr_browser
