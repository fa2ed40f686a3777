#pragma once
// The shared web-view environment of the WebXR browser: its user-data folder "webview2" in the
// application-support folder, made once at start-up where the platform has a web view.

#include <QString>

#include <filesystem>
#include <optional>

#include "app/core/capabilities.h"

namespace app::services {

/// Makes the environment's folder below `applicationSupport` once and keeps it; later calls give
/// the same one. None when `supported` is false (no web view in this build) or the folder cannot
/// be made.
std::optional<QString> initializeWebViewEnvironment(
    const std::filesystem::path& applicationSupport,
    bool supported = core::Capabilities::supportsWebXR());

/// The environment made at start-up, or none; the browser gets this.
std::optional<QString> webViewEnvironment();

}  // namespace app::services
