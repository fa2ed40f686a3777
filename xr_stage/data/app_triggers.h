#pragma once
// One-shot app triggers of the AR space: the window and camera set-up, the opening, closing and
// arranging of virtual screens, the field of view, popups, web-app windows and the two launchers.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/window/window.h"
#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/data/rendering_window.h"
#include "xr_stage/data/app_settings.h"

namespace xr_stage::data {

/// Configure the AR-space window with these settings on this operating-system monitor (the
/// placeholder entity when the glasses are driven through OpenXR), then spawn the camera.
struct SetupCameraTrigger {
  engine::window::Window window;
  engine::ecs::Entity monitor = engine::ecs::Entity::placeholder();
};

/// Open the virtual screens the start record asks for.
struct InitialRenderingMonitorsTrigger {};

/// Open a saved display setup on these monitors; `monitors` has at least as many entries as
/// `states`.
struct ActivateRiRididDisplaySetupTrigger {
  std::string name;
  std::vector<common_kox::data::ArDisplaySetupState> states;
  std::vector<common_kox::data::RenderingWindow> monitors;
};

/// Open the monitors as a grid of (rows, columns) screens.
struct ActivateFixedDisplaySetupTrigger {
  std::vector<common_kox::data::RenderingWindow> monitors;
  std::pair<std::int32_t, std::int32_t> row_column{0, 0};
};

/// Open one screen for each listed monitor or window.
struct ActivateMonitorTrigger {
  std::vector<common_kox::data::RenderingWindow> monitors;
};

/// Close every panel that shows this window's `id`.
struct DeactivateMonitorTrigger {
  common_kox::data::RenderingWindow window;
};

/// Lay the panels out again from scratch on a grid.
struct ResetDisplaysTrigger {};

/// Move the camera back until every panel is in view.
struct ZoomOutCameraTrigger {};

/// Make the desktop's monitor arrangement follow the panels.
struct SyncDisplayPositionsTrigger {};

/// Fit the panels to the renderer window (native 3DoF).
struct FitDisplaysToViewportTrigger {};

/// Lay out the basic-mode grid again after its curvature or gap changed.
struct RelayoutBasicModeGridTrigger {};

/// A new camera field of view, in degrees.
struct UpdateCameraFovTrigger {
  float fov = 0.0f;
};

/// Open the web-app launcher in front of the active 3D camera.
struct OpenAppLauncherTrigger {};

/// How a popup looks: a line near the lower left, a centred card, or an error card.
enum class PopupKind : std::uint8_t { Bottom = 0, Center = 1, Error = 2 };

/// Queue a popup with this text.
struct ShowPopupTrigger {
  std::string message;
  PopupKind kind = PopupKind::Bottom;
};

/// Open a web-app window for this app (the web-window manager and the launcher both observe it).
struct LaunchWebAppTrigger {
  WebAppDefinition web_app;
};

/// Close the web-app window whose root entity this is.
struct CloseWebAppTrigger {
  engine::ecs::Entity entity = engine::ecs::Entity::placeholder();
};

/// Close the web-app launcher.
struct CloseAppLauncherTrigger {};

/// Open the web-app launcher when it is closed, close it when it is open.
struct ToggleAppLauncherTrigger {};

/// Build the web-app launcher again after the web-app list changed.
struct RefreshAppLauncherTrigger {};

/// Open the web-app section of the settings window.
struct OpenWebAppsSettingsTrigger {};

/// Open the installed-apps launcher.
struct OpenLinuxAppLauncherTrigger {};

/// Close the installed-apps launcher.
struct CloseLinuxAppLauncherTrigger {};

/// Open the installed-apps launcher when it is closed, close it when it is open.
struct ToggleLinuxAppLauncherTrigger {};

/// Turn the installed-apps launcher to its next page of apps.
struct NextLinuxAppLauncherPageTrigger {};

/// Turn the installed-apps launcher to its previous page of apps.
struct PrevLinuxAppLauncherPageTrigger {};

/// Open the installed-apps section of the settings window.
struct OpenLinuxAppsSettingsTrigger {};

}  // namespace xr_stage::data
