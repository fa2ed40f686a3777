#pragma once
// A scriptable NativeCoreApi for tests: every call is recorded with its arguments, answered by
// the script set for its name (else an empty value), after an optional delay on the event loop.
//
//   FakeNativeCoreApi api;
//   api.answer<std::vector<ArDevice>>("glasses_service_get_connected_devices",
//                                     [] { return std::vector<ArDevice>{device}; });
//   api.fail<void>("socket_service_start_server", {NativeErrorKind::Call, "Client tx is not set"});
//   api.calls_named("virtual_display_add_virtual_display");      // how often
//   api.args_of<VirtualDisplayHandle, VirtualDisplayConfig>("virtual_display_add_virtual_display");

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <QCoro/QCoroTimer>
#include <QTimer>

#include "app/services/native/native_core_api.h"

namespace app::services::native::testing {

class FakeNativeCoreApi : public NativeCoreApi {
 public:
  struct Call {
    std::string name;
    std::any args;  // std::tuple of the decayed arguments
  };

  /// Every answer waits this long on the event loop first (0: none, but still asynchronous).
  std::chrono::milliseconds delay{0};
  /// Releases of fake handles, by address (declared before `calls`, whose handles it outlives).
  std::vector<std::uint64_t> released;
  /// The recorded arguments hold their handles: clear this to see a handle released.
  std::vector<Call> calls;

  // The streams the set-up calls hand out; a test pushes into them.
  NativeStream<std::vector<ArDevice>> glasses_devices;
  NativeStream<ipc_messages::ClientMessage> client_messages;

  /// The script for `name`: called at the time of the answer.
  template <class R, class F>
  void answer(const std::string& name, F script) {
    scripts_[name] = std::function<NativeResult<R>()>(
        [script = std::move(script)]() -> NativeResult<R> { return script(); });
  }
  /// `name` answers `value` from now on.
  template <class R>
  void answer_value(const std::string& name, R value) {
    answer<R>(name, [value] { return value; });
  }
  template <class R>
  void fail(const std::string& name, NativeError error) {
    answer<R>(name, [error]() -> NativeResult<R> { return tl::unexpected(error); });
  }

  int calls_named(const std::string& name) const {
    int n = 0;
    for (const auto& call : calls) n += call.name == name;
    return n;
  }
  std::vector<std::string> call_names() const {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.name);
    return names;
  }
  /// The arguments of every call of `name`, in order.
  template <class... A>
  std::vector<std::tuple<A...>> args_of(const std::string& name) const {
    std::vector<std::tuple<A...>> out;
    for (const auto& call : calls) {
      if (call.name == name) out.push_back(std::any_cast<std::tuple<A...>>(call.args));
    }
    return out;
  }

  template <class Tag>
  NativeHandle<Tag> make_handle() {
    return NativeHandle<Tag>(std::make_shared<NativeObject>(
        next_address_++, 64, [this](std::uint64_t address) { released.push_back(address); }));
  }

  // ---- NativeCoreApi ----
  NativeTask<GlassesServiceHandle> glasses_service_new() override {
    return handle<GlassesServiceTag>("glasses_service_new");
  }
  NativeTask<std::vector<ArDevice>> glasses_service_get_connected_devices(
      const GlassesServiceHandle& s) override {
    return reply<std::vector<ArDevice>>("glasses_service_get_connected_devices", s);
  }
  NativeTask<bool> glasses_service_has_native_ultrawide_and_3dof(std::uint16_t product,
                                                                 std::uint16_t vendor) override {
    return reply<bool>("glasses_service_has_native_ultrawide_and_3dof", product, vendor);
  }
  NativeTask<std::vector<UsbDevice>> glasses_service_list_usb_devices(
      const GlassesServiceHandle& s) override {
    return reply<std::vector<UsbDevice>>("glasses_service_list_usb_devices", s);
  }
  NativeStream<std::vector<ArDevice>> glasses_service_set_listener(
      const GlassesServiceHandle& s) override {
    record("glasses_service_set_listener", s);
    return glasses_devices;
  }
  NativeTask<std::string> glasses_service_usb_devices_to_json(
      const std::vector<UsbDevice>& devices) override {
    return reply<std::string>("glasses_service_usb_devices_to_json", devices);
  }

  NativeTask<SocketServiceHandle> socket_service_new() override {
    return handle<SocketServiceTag>("socket_service_new");
  }
  NativeStream<ipc_messages::ClientMessage> socket_service_client_messages(
      const SocketServiceHandle& s) override {
    record("socket_service_client_messages", s);
    return client_messages;
  }
  NativeTask<void> socket_service_start_server(const SocketServiceHandle& s) override {
    return reply<void>("socket_service_start_server", s);
  }
  NativeTask<void> socket_service_send_event(const SocketServiceHandle& s,
                                             const ipc_messages::ServerMessage& m) override {
    return reply<void>("socket_service_send_event", s, m);
  }

  NativeTask<VigemServiceHandle> vigem_service_new() override {
    return handle<VigemServiceTag>("vigem_service_new");
  }
  NativeTask<void> vigem_service_connect_xbox360(const VigemServiceHandle& s) override {
    return reply<void>("vigem_service_connect_xbox360", s);
  }
  NativeTask<void> vigem_service_update_gamepad(const VigemServiceHandle& s,
                                                const VigemXboxGamepadState& state) override {
    return reply<void>("vigem_service_update_gamepad", s, state);
  }
  NativeTask<bool> vigem_service_is_connected(const VigemServiceHandle& s) override {
    return reply<bool>("vigem_service_is_connected", s);
  }
  NativeTask<void> vigem_service_disconnect(const VigemServiceHandle& s) override {
    return reply<void>("vigem_service_disconnect", s);
  }

  NativeTask<ScapServiceHandle> scap_service_new() override {
    return handle<ScapServiceTag>("scap_service_new");
  }
  NativeTask<void> scap_service_dispose_target(const ScapServiceHandle& s,
                                               std::uint32_t id) override {
    return reply<void>("scap_service_dispose_target", s, id);
  }

  NativeTask<VirtualDisplayHandle> virtual_display_new() override {
    return handle<VirtualDisplayTag>("virtual_display_new");
  }
  NativeTask<bool> virtual_display_is_supported(const VirtualDisplayHandle& d) override {
    return reply<bool>("virtual_display_is_supported", d);
  }
  NativeTask<bool> virtual_display_check_driver_installed(const VirtualDisplayHandle& d) override {
    return reply<bool>("virtual_display_check_driver_installed", d);
  }
  NativeTask<std::optional<VirtualDisplayResult>> virtual_display_add_virtual_display(
      const VirtualDisplayHandle& d, const VirtualDisplayConfig& config) override {
    return reply<std::optional<VirtualDisplayResult>>("virtual_display_add_virtual_display", d,
                                                      config);
  }
  NativeTask<std::vector<std::uint32_t>> virtual_display_get_virtual_display_ids(
      const VirtualDisplayHandle& d) override {
    return reply<std::vector<std::uint32_t>>("virtual_display_get_virtual_display_ids", d);
  }
  NativeTask<void> virtual_display_remove_virtual_display(const VirtualDisplayHandle& d,
                                                          std::uint32_t id) override {
    return reply<void>("virtual_display_remove_virtual_display", d, id);
  }
  NativeTask<void> virtual_display_remove_all_virtual_displays(
      const VirtualDisplayHandle& d) override {
    return reply<void>("virtual_display_remove_all_virtual_displays", d);
  }

  NativeTask<DisplaySetupManagerHandle> display_setup_manager_load() override {
    return handle<DisplaySetupManagerTag>("display_setup_manager_load");
  }
  NativeTask<DisplaySetups> display_setup_manager_get_all_setups(
      const DisplaySetupManagerHandle& m) override {
    return reply<DisplaySetups>("display_setup_manager_get_all_setups", m);
  }
  NativeTask<std::vector<common_kox::data::RenderingWindow>>
  display_setup_manager_get_rendering_windows(const DisplaySetupManagerHandle& m,
                                              const std::string& name) override {
    return reply<std::vector<common_kox::data::RenderingWindow>>(
        "display_setup_manager_get_rendering_windows", m, name);
  }
  NativeTask<void> display_setup_manager_remove_setup(const DisplaySetupManagerHandle& m,
                                                      const std::string& name) override {
    return reply<void>("display_setup_manager_remove_setup", m, name);
  }

  NativeTask<ArDevice> ar_device_openxr_device() override {
    return reply<ArDevice>("ar_device_openxr_device");
  }
  NativeTask<ArDevice> ar_device_virtual_device() override {
    return reply<ArDevice>("ar_device_virtual_device");
  }
  NativeTask<ArDevice> ar_device_remote_device(const std::string& address,
                                               const std::string& name) override {
    return reply<ArDevice>("ar_device_remote_device", address, name);
  }
  NativeTask<std::string> ar_device_type_to_json_string(
      const ar_driver_utils::ArDeviceType& type) override {
    return reply<std::string>("ar_device_type_to_json_string", type);
  }
  NativeTask<std::string> glasses_config_to_json_string(
      const ar_driver_utils::GlassesConfig& config) override {
    return reply<std::string>("glasses_config_to_json_string", config);
  }
  NativeTask<std::string> imu_filter_type_to_json_string(
      const ar_driver_utils::ImuFilterType& filter) override {
    return reply<std::string>("imu_filter_type_to_json_string", filter);
  }
  NativeTask<ar_driver_utils::ImuFilterType> imu_filter_type_from_json_string(
      const std::string& text) override {
    return reply<ar_driver_utils::ImuFilterType>("imu_filter_type_from_json_string", text);
  }
  NativeTask<std::optional<std::string>> cli_args_stringify(
      const common_kox::data::CliArgs& args) override {
    return reply<std::optional<std::string>>("cli_args_stringify", args);
  }
  NativeResult<common_kox::data::ImmersiveAsset> immersive_asset_from_json(
      const std::string& text) override {
    record("immersive_asset_from_json", text);
    return scripted<common_kox::data::ImmersiveAsset>("immersive_asset_from_json");
  }
  NativeResult<std::string> immersive_asset_to_json(
      const common_kox::data::ImmersiveAsset& asset) override {
    record("immersive_asset_to_json", asset);
    return scripted<std::string>("immersive_asset_to_json");
  }
  NativeTask<std::vector<common_kox::data::RenderingWindow>>
  common_monitor_handler_get_rendering_windows() override {
    return reply<std::vector<common_kox::data::RenderingWindow>>(
        "common_monitor_handler_get_rendering_windows");
  }

  NativeTask<std::optional<std::string>> get_log_path() override {
    return reply<std::optional<std::string>>("get_log_path");
  }
  NativeTask<std::vector<std::string>> get_known_monitor_names() override {
    return reply<std::vector<std::string>>("get_known_monitor_names");
  }
  NativeTask<std::string> base_storage_directory() override {
    return reply<std::string>("base_storage_directory");
  }
  NativeTask<std::optional<std::string>> get_driver_version(const std::string& path) override {
    return reply<std::optional<std::string>>("get_driver_version", path);
  }
  NativeTask<bool> is_test_signing_enabled() override {
    return reply<bool>("is_test_signing_enabled");
  }
  NativeTask<void> run_as_admin(const std::string& file,
                                const std::optional<std::string>& parameters,
                                const std::string& folder) override {
    return reply<void>("run_as_admin", file, parameters, folder);
  }
  NativeTask<bool> has_accessibility_permission() override {
    return reply<bool>("has_accessibility_permission");
  }
  NativeTask<bool> request_accessibility_permission() override {
    return reply<bool>("request_accessibility_permission");
  }

  NativeTask<std::vector<OpenWindowInfo>> list_open_windows() override {
    return reply<std::vector<OpenWindowInfo>>("list_open_windows");
  }
  NativeTask<std::vector<InstalledAppInfo>> list_installed_apps() override {
    return reply<std::vector<InstalledAppInfo>>("list_installed_apps");
  }
  NativeTask<void> move_window_to_display(std::uint64_t window, DisplayRect display) override {
    return reply<void>("move_window_to_display", window, display);
  }
  NativeTask<std::uint32_t> move_all_apps_to_display(DisplayRect display) override {
    return reply<std::uint32_t>("move_all_apps_to_display", display);
  }
  NativeTask<void> launch_app_and_move_to_display(const std::string& path,
                                                  DisplayRect display) override {
    return reply<void>("launch_app_and_move_to_display", path, display);
  }

 private:
  template <class... A>
  void record(const std::string& name, const A&... args) {
    calls.push_back({name, std::any(std::tuple<std::decay_t<A>...>(args...))});
  }

  template <class R>
  NativeResult<R> scripted(const std::string& name) {
    auto it = scripts_.find(name);
    if (it == scripts_.end()) {
      if constexpr (std::is_void_v<R>) {
        return {};
      } else {
        return R{};
      }
    }
    return std::any_cast<std::function<NativeResult<R>()>&>(it->second)();
  }

  template <class R, class... A>
  NativeTask<R> reply(std::string name, const A&... args) {
    record(name, args...);
    return answer_later<R>(std::move(name));
  }

  template <class Tag>
  NativeTask<NativeHandle<Tag>> handle(std::string name) {
    record(name);
    if (!scripts_.contains(name)) {
      answer<NativeHandle<Tag>>(name, [this] { return make_handle<Tag>(); });
    }
    return answer_later<NativeHandle<Tag>>(std::move(name));
  }

  template <class R>
  NativeTask<R> answer_later(std::string name) {
    // Always through the event loop, as a native reply would come.
    // A reply still pending when the fake goes (at the end of a test) must not read it.
    const std::weak_ptr<bool> alive = alive_;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    if (alive.expired()) co_return tl::unexpected(NativeError{NativeErrorKind::Call, "gone"});
    co_return scripted<R>(name);
  }

  std::map<std::string, std::any> scripts_;
  std::uint64_t next_address_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::services::native::testing
