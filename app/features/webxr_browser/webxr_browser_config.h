#pragma once
// What the WebXR browser is given: the host screen's glasses link and play-mode mouse input (see
// webxr_host_links.h), the storage and the web-view environment, and its timers.

#include <QString>

#include <chrono>
#include <optional>

#include "app/services/webxr_host_links.h"

namespace app::features::webxr_browser {

class WebxrBrowserStorage;

using services::PoseCallback;
using services::WebxrControllerCallbacks;
using services::WebxrControllerInputEvent;
using services::WebxrGlassesCallbacks;
using services::WebxrHeadPose;

/// The browser's timers; tests shorten them.
struct WebxrBrowserTimings {
  std::chrono::milliseconds bridgeFlush{14};
  std::chrono::milliseconds glassesConnection{30000};
  std::chrono::milliseconds glassesIdleShutdown{60000};
  std::chrono::milliseconds playModeLockRetry{250};
};

struct WebxrBrowserConfig {
  WebxrGlassesCallbacks* glasses = nullptr;
  WebxrControllerCallbacks* controller = nullptr;
  WebxrBrowserStorage* storage = nullptr;
  /// The web views' shared data folder; none: the default profile's.
  std::optional<QString> webViewEnvironment;
  WebxrBrowserTimings timings;
};

}  // namespace app::features::webxr_browser
