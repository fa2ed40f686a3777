#pragma once
// NativeCoreApi over the loaded libnative_core: arguments written into the library's buffers,
// each call's one reply awaited on the UI's event loop, stream messages queued to that loop in
// the order they were posted, handles retained for every use and released with their last copy.

#include <memory>

#include "app/services/native/native_core_api.h"
#include "native_core/client/bridge_client.h"

namespace app::services::native {

class NativeCoreApiImpl final : public NativeCoreApi {
 public:
  /// Without a client every call fails at once with the not-initialised error and sends nothing.
  explicit NativeCoreApiImpl(std::shared_ptr<const native_core::client::BridgeClient> client);

  NativeTask<GlassesServiceHandle> glasses_service_new() override;
  NativeTask<std::vector<ArDevice>> glasses_service_get_connected_devices(
      const GlassesServiceHandle& service) override;
  NativeTask<bool> glasses_service_has_native_ultrawide_and_3dof(std::uint16_t product_id,
                                                                 std::uint16_t vendor_id) override;
  NativeTask<std::vector<UsbDevice>> glasses_service_list_usb_devices(
      const GlassesServiceHandle& service) override;
  NativeStream<std::vector<ArDevice>> glasses_service_set_listener(
      const GlassesServiceHandle& service) override;
  NativeTask<std::string> glasses_service_usb_devices_to_json(
      const std::vector<UsbDevice>& devices) override;

  NativeTask<SocketServiceHandle> socket_service_new() override;
  NativeStream<ipc_messages::ClientMessage> socket_service_client_messages(
      const SocketServiceHandle& service) override;
  NativeTask<void> socket_service_start_server(const SocketServiceHandle& service) override;
  NativeTask<void> socket_service_send_event(const SocketServiceHandle& service,
                                             const ipc_messages::ServerMessage& message) override;

  NativeTask<VigemServiceHandle> vigem_service_new() override;
  NativeTask<void> vigem_service_connect_xbox360(const VigemServiceHandle& service) override;
  NativeTask<void> vigem_service_update_gamepad(const VigemServiceHandle& service,
                                                const VigemXboxGamepadState& state) override;
  NativeTask<bool> vigem_service_is_connected(const VigemServiceHandle& service) override;
  NativeTask<void> vigem_service_disconnect(const VigemServiceHandle& service) override;

  NativeTask<ScapServiceHandle> scap_service_new() override;
  NativeTask<void> scap_service_dispose_target(const ScapServiceHandle& service,
                                               std::uint32_t target_id) override;

  NativeTask<VirtualDisplayHandle> virtual_display_new() override;
  NativeTask<bool> virtual_display_is_supported(const VirtualDisplayHandle& display) override;
  NativeTask<bool> virtual_display_check_driver_installed(
      const VirtualDisplayHandle& display) override;
  NativeTask<std::optional<VirtualDisplayResult>> virtual_display_add_virtual_display(
      const VirtualDisplayHandle& display, const VirtualDisplayConfig& config) override;
  NativeTask<std::vector<std::uint32_t>> virtual_display_get_virtual_display_ids(
      const VirtualDisplayHandle& display) override;
  NativeTask<void> virtual_display_remove_virtual_display(const VirtualDisplayHandle& display,
                                                          std::uint32_t monitor_id) override;
  NativeTask<void> virtual_display_remove_all_virtual_displays(
      const VirtualDisplayHandle& display) override;

  NativeTask<DisplaySetupManagerHandle> display_setup_manager_load() override;
  NativeTask<DisplaySetups> display_setup_manager_get_all_setups(
      const DisplaySetupManagerHandle& manager) override;
  NativeTask<std::vector<common_kox::data::RenderingWindow>>
  display_setup_manager_get_rendering_windows(const DisplaySetupManagerHandle& manager,
                                              const std::string& name) override;
  NativeTask<void> display_setup_manager_remove_setup(const DisplaySetupManagerHandle& manager,
                                                      const std::string& name) override;

  NativeTask<ArDevice> ar_device_openxr_device() override;
  NativeTask<ArDevice> ar_device_virtual_device() override;
  NativeTask<ArDevice> ar_device_remote_device(const std::string& address,
                                               const std::string& name) override;
  NativeTask<std::string> ar_device_type_to_json_string(
      const ar_driver_utils::ArDeviceType& type) override;
  NativeTask<std::string> glasses_config_to_json_string(
      const ar_driver_utils::GlassesConfig& config) override;
  NativeTask<std::string> imu_filter_type_to_json_string(
      const ar_driver_utils::ImuFilterType& filter) override;
  NativeTask<ar_driver_utils::ImuFilterType> imu_filter_type_from_json_string(
      const std::string& text) override;
  NativeTask<std::optional<std::string>> cli_args_stringify(
      const common_kox::data::CliArgs& args) override;
  NativeResult<common_kox::data::ImmersiveAsset> immersive_asset_from_json(
      const std::string& text) override;
  NativeResult<std::string> immersive_asset_to_json(
      const common_kox::data::ImmersiveAsset& asset) override;
  NativeTask<std::vector<common_kox::data::RenderingWindow>>
  common_monitor_handler_get_rendering_windows() override;

  NativeTask<std::optional<std::string>> get_log_path() override;
  NativeTask<std::vector<std::string>> get_known_monitor_names() override;
  NativeTask<std::string> base_storage_directory() override;
  NativeTask<std::optional<std::string>> get_driver_version(const std::string& path) override;
  NativeTask<bool> is_test_signing_enabled() override;
  NativeTask<void> run_as_admin(const std::string& file,
                                const std::optional<std::string>& parameters,
                                const std::string& folder) override;
  NativeTask<bool> has_accessibility_permission() override;
  NativeTask<bool> request_accessibility_permission() override;

  NativeTask<std::vector<OpenWindowInfo>> list_open_windows() override;
  NativeTask<std::vector<InstalledAppInfo>> list_installed_apps() override;
  NativeTask<void> move_window_to_display(std::uint64_t window, DisplayRect display) override;
  NativeTask<std::uint32_t> move_all_apps_to_display(DisplayRect display) override;
  NativeTask<void> launch_app_and_move_to_display(const std::string& shortcut_path,
                                                  DisplayRect display) override;

  /// Binds the loaded library (once, by NativeCoreLib); calls made before fail.
  void bind(std::shared_ptr<const native_core::client::BridgeClient> client);
  bool bound() const { return client_ != nullptr; }
  /// The library's initialiser (`init_app`), run once by NativeCoreLib.
  NativeTask<void> init_app();

 private:
  std::shared_ptr<const native_core::client::BridgeClient> client_;
};

/// The error of every call made before the bridge is initialised.
NativeError not_initialised_error();

}  // namespace app::services::native
