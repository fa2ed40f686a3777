#pragma once
// Every native_core function that the app calls, one method each, named after the bridged
// function. Records are the shared C++ records; handles are shared and released when the app's
// last copy goes away. Asynchronous calls complete on the UI's event loop; a failure is a value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/native/native_error.h"
#include "app/services/native/native_handle.h"
#include "app/services/native/native_stream.h"
#include "native_core/wire/wire.h"

namespace app::services::native {

using native_core::api::models::ArDevice;
using native_core::api::models::InstalledAppInfo;
using native_core::api::models::OpenWindowInfo;
using native_core::api::models::UsbDevice;
using native_core::api::models::VigemXboxGamepadState;
using native_core::api::models::VirtualDisplayConfig;
using native_core::api::models::VirtualDisplayResult;

/// A display as the app mover passes it: visible top-left (may be negative) and full size.
struct DisplayRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const DisplayRect&) const = default;
};

using DisplaySetups = std::map<std::string, std::vector<ArDisplaySetupStateHandle>>;

class NativeCoreApi {
 public:
  virtual ~NativeCoreApi() = default;

  // ---- GlassesService ----
  virtual NativeTask<GlassesServiceHandle> glasses_service_new() = 0;
  virtual NativeTask<std::vector<ArDevice>> glasses_service_get_connected_devices(
      const GlassesServiceHandle& service) = 0;
  /// The product id travels before the vendor id.
  virtual NativeTask<bool> glasses_service_has_native_ultrawide_and_3dof(
      std::uint16_t product_id, std::uint16_t vendor_id) = 0;
  virtual NativeTask<std::vector<UsbDevice>> glasses_service_list_usb_devices(
      const GlassesServiceHandle& service) = 0;
  /// The whole list of connected glasses after each USB change; returns at once.
  virtual NativeStream<std::vector<ArDevice>> glasses_service_set_listener(
      const GlassesServiceHandle& service) = 0;
  virtual NativeTask<std::string> glasses_service_usb_devices_to_json(
      const std::vector<UsbDevice>& devices) = 0;

  // ---- SocketService (the renderer link server) ----
  virtual NativeTask<SocketServiceHandle> socket_service_new() = 0;
  /// One message per line the renderer writes, plus Connected and Disconnected; returns at once.
  virtual NativeStream<ipc_messages::ClientMessage> socket_service_client_messages(
      const SocketServiceHandle& service) = 0;
  virtual NativeTask<void> socket_service_start_server(const SocketServiceHandle& service) = 0;
  virtual NativeTask<void> socket_service_send_event(
      const SocketServiceHandle& service, const ipc_messages::ServerMessage& message) = 0;

  // ---- VigemService (the virtual gamepad) ----
  virtual NativeTask<VigemServiceHandle> vigem_service_new() = 0;
  virtual NativeTask<void> vigem_service_connect_xbox360(const VigemServiceHandle& service) = 0;
  virtual NativeTask<void> vigem_service_update_gamepad(const VigemServiceHandle& service,
                                                        const VigemXboxGamepadState& state) = 0;
  virtual NativeTask<bool> vigem_service_is_connected(const VigemServiceHandle& service) = 0;
  virtual NativeTask<void> vigem_service_disconnect(const VigemServiceHandle& service) = 0;

  // ---- ScapService (capture targets) ----
  virtual NativeTask<ScapServiceHandle> scap_service_new() = 0;
  virtual NativeTask<void> scap_service_dispose_target(const ScapServiceHandle& service,
                                                       std::uint32_t target_id) = 0;

  // ---- VirtualDisplay ----
  virtual NativeTask<VirtualDisplayHandle> virtual_display_new() = 0;
  virtual NativeTask<bool> virtual_display_is_supported(const VirtualDisplayHandle& display) = 0;
  virtual NativeTask<bool> virtual_display_check_driver_installed(
      const VirtualDisplayHandle& display) = 0;
  /// None when the driver could not add the display.
  virtual NativeTask<std::optional<VirtualDisplayResult>> virtual_display_add_virtual_display(
      const VirtualDisplayHandle& display, const VirtualDisplayConfig& config) = 0;
  virtual NativeTask<std::vector<std::uint32_t>> virtual_display_get_virtual_display_ids(
      const VirtualDisplayHandle& display) = 0;
  virtual NativeTask<void> virtual_display_remove_virtual_display(
      const VirtualDisplayHandle& display, std::uint32_t monitor_id) = 0;
  virtual NativeTask<void> virtual_display_remove_all_virtual_displays(
      const VirtualDisplayHandle& display) = 0;

  // ---- RiRididDisplaySetupManager (saved display setups) ----
  virtual NativeTask<DisplaySetupManagerHandle> display_setup_manager_load() = 0;
  virtual NativeTask<DisplaySetups> display_setup_manager_get_all_setups(
      const DisplaySetupManagerHandle& manager) = 0;
  /// Empty for a name that is not stored.
  virtual NativeTask<std::vector<common_kox::data::RenderingWindow>>
  display_setup_manager_get_rendering_windows(const DisplaySetupManagerHandle& manager,
                                              const std::string& name) = 0;
  virtual NativeTask<void> display_setup_manager_remove_setup(
      const DisplaySetupManagerHandle& manager, const std::string& name) = 0;

  // ---- records and their JSON forms ----
  virtual NativeTask<ArDevice> ar_device_openxr_device() = 0;
  virtual NativeTask<ArDevice> ar_device_virtual_device() = 0;
  virtual NativeTask<ArDevice> ar_device_remote_device(const std::string& address,
                                                       const std::string& name) = 0;
  virtual NativeTask<std::string> ar_device_type_to_json_string(
      const ar_driver_utils::ArDeviceType& type) = 0;
  virtual NativeTask<std::string> glasses_config_to_json_string(
      const ar_driver_utils::GlassesConfig& config) = 0;
  virtual NativeTask<std::string> imu_filter_type_to_json_string(
      const ar_driver_utils::ImuFilterType& filter) = 0;
  /// Text that is no filter fails (the library panics on it).
  virtual NativeTask<ar_driver_utils::ImuFilterType> imu_filter_type_from_json_string(
      const std::string& text) = 0;
  /// None when the record does not serialise; the renderer is then not started.
  virtual NativeTask<std::optional<std::string>> cli_args_stringify(
      const common_kox::data::CliArgs& args) = 0;
  /// Synchronous: blocks the event loop for the conversion.
  virtual NativeResult<common_kox::data::ImmersiveAsset> immersive_asset_from_json(
      const std::string& text) = 0;
  /// Synchronous: blocks the event loop for the conversion.
  virtual NativeResult<std::string> immersive_asset_to_json(
      const common_kox::data::ImmersiveAsset& asset) = 0;
  virtual NativeTask<std::vector<common_kox::data::RenderingWindow>>
  common_monitor_handler_get_rendering_windows() = 0;

  // ---- system functions ----
  virtual NativeTask<std::optional<std::string>> get_log_path() = 0;
  virtual NativeTask<std::vector<std::string>> get_known_monitor_names() = 0;
  virtual NativeTask<std::string> base_storage_directory() = 0;
  virtual NativeTask<std::optional<std::string>> get_driver_version(const std::string& path) = 0;
  virtual NativeTask<bool> is_test_signing_enabled() = 0;
  /// Starts `file` elevated with its parameters in `folder`.
  virtual NativeTask<void> run_as_admin(const std::string& file,
                                        const std::optional<std::string>& parameters,
                                        const std::string& folder) = 0;
  virtual NativeTask<bool> has_accessibility_permission() = 0;
  virtual NativeTask<bool> request_accessibility_permission() = 0;

  // ---- app mover (errors are plain texts, kind Text) ----
  virtual NativeTask<std::vector<OpenWindowInfo>> list_open_windows() = 0;
  virtual NativeTask<std::vector<InstalledAppInfo>> list_installed_apps() = 0;
  virtual NativeTask<void> move_window_to_display(std::uint64_t window, DisplayRect display) = 0;
  /// The number of windows moved.
  virtual NativeTask<std::uint32_t> move_all_apps_to_display(DisplayRect display) = 0;
  virtual NativeTask<void> launch_app_and_move_to_display(const std::string& shortcut_path,
                                                          DisplayRect display) = 0;
};

}  // namespace app::services::native
