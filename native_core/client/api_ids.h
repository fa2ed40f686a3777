#pragma once
// The ids of the bridged functions that the UI application calls, with the names native_core's
// table gives them; a test holds the two tables together.

#include <array>
#include <cstdint>
#include <string_view>

namespace native_core::client {

/// One bridged function as the UI names it.
struct ApiId {
  std::int32_t id;
  std::string_view name;
  constexpr operator std::int32_t() const { return id; }
};

namespace api_ids {

inline constexpr ApiId kRiRididDisplaySetupManagerGetAllSetups{
    1, "RiRididDisplaySetupManager_get_all_setups"};
inline constexpr ApiId kRiRididDisplaySetupManagerGetRenderingWindows{
    2, "RiRididDisplaySetupManager_get_rendering_windows"};
inline constexpr ApiId kRiRididDisplaySetupManagerLoad{3, "RiRididDisplaySetupManager_load"};
inline constexpr ApiId kRiRididDisplaySetupManagerRemoveSetup{
    4, "RiRididDisplaySetupManager_remove_setup"};
inline constexpr ApiId kGlassesServiceGetConnectedDevices{5,
                                                          "GlassesService_get_connected_devices"};
inline constexpr ApiId kGlassesServiceHasNativeUltrawideAnd3dof{
    6, "GlassesService_has_native_ultrawide_and_3dof"};
inline constexpr ApiId kGlassesServiceListUsbDevices{7, "GlassesService_list_usb_devices"};
inline constexpr ApiId kGlassesServiceNew{8, "GlassesService_new"};
inline constexpr ApiId kGlassesServiceSetListener{9, "GlassesService_set_listener"};
inline constexpr ApiId kGlassesServiceUsbDevicesToJson{10, "GlassesService_usb_devices_to_json"};
inline constexpr ApiId kScapServiceDisposeTarget{11, "ScapService_dispose_target"};
inline constexpr ApiId kScapServiceNew{14, "ScapService_new"};
inline constexpr ApiId kSocketServiceClientMessages{17, "SocketService_client_messages"};
inline constexpr ApiId kSocketServiceNew{19, "SocketService_new"};
inline constexpr ApiId kSocketServiceSendEvent{20, "SocketService_send_event"};
inline constexpr ApiId kSocketServiceStartServer{21, "SocketService_start_server"};
inline constexpr ApiId kVigemServiceConnectXbox360{24, "VigemService_connect_xbox360"};
inline constexpr ApiId kVigemServiceDisconnect{25, "VigemService_disconnect"};
inline constexpr ApiId kVigemServiceIsConnected{26, "VigemService_is_connected"};
inline constexpr ApiId kVigemServiceNew{27, "VigemService_new"};
inline constexpr ApiId kVigemServiceUpdateGamepad{28, "VigemService_update_gamepad"};
inline constexpr ApiId kVirtualDisplayAddVirtualDisplay{29, "VirtualDisplay_add_virtual_display"};
inline constexpr ApiId kVirtualDisplayCheckDriverInstalled{30,
                                                           "VirtualDisplay_check_driver_installed"};
inline constexpr ApiId kVirtualDisplayGetVirtualDisplayIds{
    31, "VirtualDisplay_get_virtual_display_ids"};
inline constexpr ApiId kVirtualDisplayIsSupported{32, "VirtualDisplay_is_supported"};
inline constexpr ApiId kVirtualDisplayNew{33, "VirtualDisplay_new"};
inline constexpr ApiId kVirtualDisplayRemoveAllVirtualDisplays{
    34, "VirtualDisplay_remove_all_virtual_displays"};
inline constexpr ApiId kVirtualDisplayRemoveVirtualDisplay{35,
                                                           "VirtualDisplay_remove_virtual_display"};
inline constexpr ApiId kArDeviceOpenxrDevice{37, "ar_device_openxr_device"};
inline constexpr ApiId kArDeviceRemoteDevice{38, "ar_device_remote_device"};
inline constexpr ApiId kArDeviceTypeToJsonString{39, "ar_device_type_to_json_string"};
inline constexpr ApiId kArDeviceVirtualDevice{40, "ar_device_virtual_device"};
inline constexpr ApiId kBaseStorageDirectory{41, "base_storage_directory"};
inline constexpr ApiId kCliArgsStringify{43, "cli_args_stringify"};
inline constexpr ApiId kCommonMonitorHandlerGetRenderingWindows{
    47, "common_monitor_handler_get_rendering_windows"};
inline constexpr ApiId kGetDriverVersion{52, "get_driver_version"};
inline constexpr ApiId kGetKnownMonitorNames{53, "get_known_monitor_names"};
inline constexpr ApiId kGetLogPath{54, "get_log_path"};
inline constexpr ApiId kGlassesConfigToJsonString{56, "glasses_config_to_json_string"};
inline constexpr ApiId kHasAccessibilityPermission{57, "has_accessibility_permission"};
inline constexpr ApiId kImmersiveAssetFromJson{59, "immersive_asset_from_json"};
inline constexpr ApiId kImmersiveAssetToJson{60, "immersive_asset_to_json"};
inline constexpr ApiId kImuFilterTypeFromJsonString{61, "imu_filter_type_from_json_string"};
inline constexpr ApiId kImuFilterTypeToJsonString{62, "imu_filter_type_to_json_string"};
inline constexpr ApiId kInitApp{63, "init_app"};
inline constexpr ApiId kIsTestSigningEnabled{64, "is_test_signing_enabled"};
inline constexpr ApiId kLaunchAppAndMoveToDisplay{65, "launch_app_and_move_to_display"};
inline constexpr ApiId kListInstalledApps{66, "list_installed_apps"};
inline constexpr ApiId kListOpenWindows{67, "list_open_windows"};
inline constexpr ApiId kMoveAllAppsToDisplay{68, "move_all_apps_to_display"};
inline constexpr ApiId kMoveWindowToDisplay{69, "move_window_to_display"};
inline constexpr ApiId kRequestAccessibilityPermission{77, "request_accessibility_permission"};
inline constexpr ApiId kRunAsAdmin{81, "run_as_admin"};

/// Every id above, for the check against native_core's table.
inline constexpr std::array kAll = {
    kRiRididDisplaySetupManagerGetAllSetups,
    kRiRididDisplaySetupManagerGetRenderingWindows,
    kRiRididDisplaySetupManagerLoad,
    kRiRididDisplaySetupManagerRemoveSetup,
    kGlassesServiceGetConnectedDevices,
    kGlassesServiceHasNativeUltrawideAnd3dof,
    kGlassesServiceListUsbDevices,
    kGlassesServiceNew,
    kGlassesServiceSetListener,
    kGlassesServiceUsbDevicesToJson,
    kScapServiceDisposeTarget,
    kScapServiceNew,
    kSocketServiceClientMessages,
    kSocketServiceNew,
    kSocketServiceSendEvent,
    kSocketServiceStartServer,
    kVigemServiceConnectXbox360,
    kVigemServiceDisconnect,
    kVigemServiceIsConnected,
    kVigemServiceNew,
    kVigemServiceUpdateGamepad,
    kVirtualDisplayAddVirtualDisplay,
    kVirtualDisplayCheckDriverInstalled,
    kVirtualDisplayGetVirtualDisplayIds,
    kVirtualDisplayIsSupported,
    kVirtualDisplayNew,
    kVirtualDisplayRemoveAllVirtualDisplays,
    kVirtualDisplayRemoveVirtualDisplay,
    kArDeviceOpenxrDevice,
    kArDeviceRemoteDevice,
    kArDeviceTypeToJsonString,
    kArDeviceVirtualDevice,
    kBaseStorageDirectory,
    kCliArgsStringify,
    kCommonMonitorHandlerGetRenderingWindows,
    kGetDriverVersion,
    kGetKnownMonitorNames,
    kGetLogPath,
    kGlassesConfigToJsonString,
    kHasAccessibilityPermission,
    kImmersiveAssetFromJson,
    kImmersiveAssetToJson,
    kImuFilterTypeFromJsonString,
    kImuFilterTypeToJsonString,
    kInitApp,
    kIsTestSigningEnabled,
    kLaunchAppAndMoveToDisplay,
    kListInstalledApps,
    kListOpenWindows,
    kMoveAllAppsToDisplay,
    kMoveWindowToDisplay,
    kRequestAccessibilityPermission,
    kRunAsAdmin,
};

}  // namespace api_ids
}  // namespace native_core::client
