#pragma once
// The feature pages that other features' screens open, as files of the module. A page that is not
// part of the build is logged when asked for, never opened.

namespace app::core::pages {

inline constexpr auto kHome = "features/home/HomeView.qml";
inline constexpr auto kDashboard = "features/dashboard/Dashboard.qml";
inline constexpr auto kMoreDashboard = "features/dashboard/MoreDashboard.qml";
inline constexpr auto kSettings = "features/settings/SettingsView.qml";
inline constexpr auto kDetectUsb = "features/settings/DetectUsbView.qml";
inline constexpr auto kHotkeyOnboarding = "features/hotkeys/HotkeyOnboardingDialog.qml";
inline constexpr auto kArView = "features/ar_space/ArView.qml";
inline constexpr auto kGlassesOsd = "features/glasses/GlassesOsdView.qml";
inline constexpr auto kGamingMode = "features/game_mode/GamingModeView.qml";
inline constexpr auto kGamepad = "features/game_mode/GamepadView.qml";
inline constexpr auto kVrVideoLobby = "features/vr_video/VrVideoLobbyView.qml";
inline constexpr auto kWebXR = "features/webxr/WebXRView.qml";
inline constexpr auto kManageEnvironment = "features/environments/ManageEnvironment.qml";

}  // namespace app::core::pages
