// The one place where a function id meets its operation. An entry's lambda parameters are the
// call's arguments in wire order (`Shared`/`Exclusive` handles are locked in that mode while the
// operation runs, `Sink` is a stream sink); its return type is the result (`Fallible` fails with
// an Error reply, `NewHandle` registers a new service object). `pending` entries declare the
// signature of a function whose service is not built yet: they decode and lock like the real
// one and answer "not implemented yet: " + the name.

#include "native_core/bridge_generated/api_table.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "native_core/api/models/ar_device.h"
#include "native_core/api/models/imu_filter_type.h"
#include "native_core/api/models/service_records.h"
#include "native_core/api/models/shared_records.h"
#include "native_core/api/models/usb_device.h"
#include "native_core/api/orvel_xr.h"
#include "native_core/api/run_as_admin.h"
#include "native_core/api/services/opaque_types.h"
#include "native_core/wire/tables.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/ipc_messages/server_message.h"

namespace native_core::bridge_generated {
namespace {

using namespace native_core::bridge;
using namespace native_core::api::models;
using namespace native_core::api::services;
namespace data = common_kox::data;
namespace adu = ar_driver_utils;
namespace ipc = ipc_messages;
namespace orvel_xr = native_core::api::orvel_xr;
namespace admin = native_core::api::run_as_admin;

using std::int32_t;
using std::string;
using std::uint16_t;
using std::uint32_t;
using std::uint64_t;

template <Runs R, class Result, class... A>
Function pending(int32_t id, std::string_view name) {
  return bridged<R>(id, name, [name](const A&...) -> Result {
    throw std::runtime_error(fmt::format("{}{}", kNotBuiltPrefix, name));
  });
}

template <class T>
using Fails = Fallible<T>;
using DisplaySetups = std::map<string, std::vector<NewHandle<data::ArDisplaySetupState>>>;
using Manager = RiRididDisplaySetupManager;
using Point = std::pair<int32_t, int32_t>;

std::vector<Function> functions() {
  constexpr Runs Pool = Runs::Pool;
  constexpr Runs Runtime = Runs::Runtime;
  constexpr Runs Caller = Runs::Caller;
  return {
      // ---- RiRididDisplaySetupManager ----
      pending<Pool, DisplaySetups, Shared<Manager>>(1, "RiRididDisplaySetupManager_get_all_setups"),
      pending<Pool, std::vector<data::RenderingWindow>, Shared<Manager>, string>(
          2, "RiRididDisplaySetupManager_get_rendering_windows"),
      pending<Pool, NewHandle<Manager>>(3, "RiRididDisplaySetupManager_load"),
      pending<Pool, void, Exclusive<Manager>, string>(4, "RiRididDisplaySetupManager_remove_setup"),

      // ---- GlassesService ----
      pending<Pool, std::vector<ArDevice>, Shared<GlassesService>>(
          5, "GlassesService_get_connected_devices"),
      pending<Pool, bool, uint16_t, uint16_t>(6, "GlassesService_has_native_ultrawide_and_3dof"),
      pending<Pool, std::vector<UsbDevice>, Shared<GlassesService>>(
          7, "GlassesService_list_usb_devices"),
      pending<Pool, NewHandle<GlassesService>>(8, "GlassesService_new"),
      pending<Pool, void, Exclusive<GlassesService>, Sink<std::vector<ArDevice>>>(
          9, "GlassesService_set_listener"),
      pending<Pool, string, std::vector<UsbDevice>>(10, "GlassesService_usb_devices_to_json"),

      // ---- ScapService ----
      pending<Pool, void, Exclusive<ScapService>, uint32_t>(11, "ScapService_dispose_target"),
      bridged<Pool>(12, "ScapService_has_permission", [](const Shared<ScapService>&) { return true; }),
      pending<Pool, bool, Shared<ScapService>>(13, "ScapService_is_supported"),
      pending<Pool, NewHandle<ScapService>>(14, "ScapService_new"),
      bridged<Pool>(15, "ScapService_request_permission",
                    [](const Shared<ScapService>&) { return true; }),
      pending<Pool, std::optional<PickedCaptureTarget>, Exclusive<ScapService>,
              std::optional<string>>(16, "ScapService_show_target_picker"),

      // ---- SocketService ----
      pending<Pool, void, Exclusive<SocketService>, Sink<ipc::ClientMessage>>(
          17, "SocketService_client_messages"),
      pending<Pool, bool, Shared<SocketService>>(18, "SocketService_is_running"),
      pending<Pool, NewHandle<SocketService>>(19, "SocketService_new"),
      pending<Runtime, Awaitable<Fails<void>>, Exclusive<SocketService>, ipc::ServerMessage>(
          20, "SocketService_send_event"),
      pending<Pool, Fails<void>, Exclusive<SocketService>>(21, "SocketService_start_server"),
      pending<Pool, void, Exclusive<SocketService>>(22, "SocketService_stop_server"),

      // ---- VigemService (shared throughout: the service serialises its device itself) ----
      pending<Pool, Fails<void>, Shared<VigemService>>(24, "VigemService_connect_xbox360"),
      pending<Pool, Fails<void>, Shared<VigemService>>(25, "VigemService_disconnect"),
      pending<Pool, bool, Shared<VigemService>>(26, "VigemService_is_connected"),
      pending<Pool, NewHandle<VigemService>>(27, "VigemService_new"),
      pending<Pool, Fails<void>, Shared<VigemService>, VigemXboxGamepadState>(
          28, "VigemService_update_gamepad"),

      // ---- VirtualDisplay ----
      bridged<Runtime>(29, "VirtualDisplay_add_virtual_display",
                       [](const Exclusive<VirtualDisplay>& vd, VirtualDisplayConfig config) {
                         return vd->add_virtual_display(std::move(config));
                       }),
      bridged<Runtime>(30, "VirtualDisplay_check_driver_installed",
                       [](const Shared<VirtualDisplay>& vd) { return vd->check_driver_installed(); }),
      bridged<Runtime>(31, "VirtualDisplay_get_virtual_display_ids",
                       [](const Shared<VirtualDisplay>& vd) { return vd->get_virtual_display_ids(); }),
      bridged<Runtime>(32, "VirtualDisplay_is_supported",
                       [](const Shared<VirtualDisplay>& vd) { return vd->is_supported(); }),
      bridged<Pool>(33, "VirtualDisplay_new", [] { return NewHandle<VirtualDisplay>{VirtualDisplay()}; }),
      bridged<Runtime>(34, "VirtualDisplay_remove_all_virtual_displays",
                       [](const Exclusive<VirtualDisplay>& vd) {
                         return vd->remove_all_virtual_displays();
                       }),
      bridged<Runtime>(35, "VirtualDisplay_remove_virtual_display",
                       [](const Exclusive<VirtualDisplay>& vd, uint32_t monitor_id) {
                         return vd->remove_virtual_display(monitor_id);
                       }),

      // ---- free functions ----
      bridged<Pool>(36, "ar_device_default", [] { return ar_device_default(); }),
      pending<Pool, ArDevice>(37, "ar_device_openxr_device"),
      pending<Pool, ArDevice, string, string>(38, "ar_device_remote_device"),
      bridged<Pool>(39, "ar_device_type_to_json_string", [](const adu::ArDeviceType& type) {
        return orvel_xr::ar_device_type_to_json_string(type);
      }),
      pending<Pool, ArDevice>(40, "ar_device_virtual_device"),
      bridged<Pool>(41, "base_storage_directory", [] { return base_storage_directory(); }),
      bridged<Pool>(42, "cli_args_default", [] { return data::CliArgs{}; }),
      bridged<Pool>(43, "cli_args_stringify", [](const data::CliArgs& args) { return args.stringify(); }),
      bridged<Pool>(44, "common_monitor_handler_get_rendering_window_from_handle",
                    [](const data::MonitorLookupKey& monitor) {
                      return data::CommonMonitorHandler::get_rendering_window_from_handle(monitor);
                    }),
      bridged<Pool>(45, "common_monitor_handler_get_rendering_window_from_index",
                    [](uint32_t index) {
                      return data::CommonMonitorHandler::get_rendering_window_from_index(index);
                    }),
      bridged<Pool>(46, "common_monitor_handler_get_rendering_window_from_position",
                    [](const Point& p) {
                      return data::CommonMonitorHandler::get_rendering_window_from_position(p.first,
                                                                                            p.second);
                    }),
      bridged<Pool>(47, "common_monitor_handler_get_rendering_windows",
                    [] { return data::CommonMonitorHandler::get_rendering_windows(); }),
      bridged<Pool>(48, "fps_default", [] { return data::default_fps(); }),
      bridged<Pool>(49, "fps_from_string", [](const string& text) { return data::fps_from_string(text); }),
      bridged<Pool>(50, "fps_to_int", [](data::Fps fps) { return data::to_int(fps); }),
      bridged<Pool>(51, "fps_to_string_value",
                    [](data::Fps fps) { return string(data::to_string_value(fps)); }),
      bridged<Pool>(52, "get_driver_version",
                    [](const string& path) { return admin::get_driver_version(path); }),
      bridged<Pool>(53, "get_known_monitor_names", [] { return orvel_xr::get_known_monitor_names(); }),
      bridged<Pool>(54, "get_log_path", [] { return orvel_xr::get_log_path(); }),
      bridged<Pool>(55, "get_record_target", [] { return std::vector<RecordTarget>{}; }),
      bridged<Pool>(56, "glasses_config_to_json_string", [](const adu::GlassesConfig& config) {
        return orvel_xr::glasses_config_to_json_string(config);
      }),
      bridged<Pool>(57, "has_accessibility_permission", [] { return true; }),
      bridged<Pool>(58, "immersive_asset_default", [] { return data::ImmersiveAsset{}; }),
      bridged<Caller>(59, "immersive_asset_from_json",
                      [](const string& text) { return immersive_asset_from_json(text); }),
      bridged<Caller>(60, "immersive_asset_to_json",
                      [](const data::ImmersiveAsset& asset) { return immersive_asset_to_json(asset); }),
      bridged<Pool>(61, "imu_filter_type_from_json_string",
                    [](const string& text) { return imu_filter_type_from_json_string(text); }),
      bridged<Pool>(62, "imu_filter_type_to_json_string", [](const adu::ImuFilterType& filter) {
        return imu_filter_type_to_json_string(filter);
      }),
      bridged<Pool>(63, "init_app", [] { orvel_xr::init_app(); }),
      bridged<Pool>(64, "is_test_signing_enabled", [] { return admin::is_test_signing_enabled(); }),
      pending<Pool, Fails<void>, string, int32_t, int32_t, int32_t, int32_t>(
          65, "launch_app_and_move_to_display"),
      pending<Pool, std::vector<InstalledAppInfo>>(66, "list_installed_apps"),
      pending<Pool, std::vector<OpenWindowInfo>>(67, "list_open_windows"),
      pending<Pool, Fails<uint32_t>, int32_t, int32_t, int32_t, int32_t>(
          68, "move_all_apps_to_display"),
      pending<Pool, Fails<void>, uint64_t, int32_t, int32_t, int32_t, int32_t>(
          69, "move_window_to_display"),
      bridged<Caller>(70, "rendering_window_decode_from_json", [](const string& text) {
        return data::RenderingWindow::decode_from_json(text);
      }),
      bridged<Pool>(71, "rendering_window_default", [] { return data::RenderingWindow{}; }),
      bridged<Caller>(72, "rendering_window_encode_to_json", [](const data::RenderingWindow& window) {
        return rendering_window_encode_to_json(window);
      }),
      bridged<Pool>(73, "rendering_window_is_matches",
                    [](const data::RenderingWindow& window, int32_t x, int32_t y) {
                      return window.is_matches(x, y);
                    }),
      bridged<Pool>(74, "rendering_window_properties_default",
                    [] { return data::RenderingWindowProperties{}; }),
      bridged<Pool>(75, "rendering_window_to_display_finder",
                    [](const data::RenderingWindow& window) { return window.to_display_finder(); }),
      bridged<Pool>(76, "rendering_window_type_default", [] { return data::RenderingWindowType{}; }),
      bridged<Pool>(77, "request_accessibility_permission", [] { return true; }),
      bridged<Pool>(78, "resolution_default", [] { return data::default_resolution(); }),
      bridged<Pool>(79, "resolution_from_string",
                    [](const string& text) { return data::resolution_from_string(text); }),
      bridged<Pool>(80, "resolution_to_string_value",
                    [](data::Resolution r) { return string(data::to_string_value(r)); }),
      bridged<Pool>(81, "run_as_admin",
                    [](const string& file, const std::optional<string>& parameters,
                       const string& folder) { return admin::run_as_admin(file, parameters, folder); }),
      bridged<Pool>(82, "set_display_positions", [](const wire::DisplayPositionMap& entries) {
        data::DisplayPositions positions;
        for (const auto& [id, value] : entries) positions[{id, value.first}] = value.second;
        return data::apply_display_positions(positions);
      }),
      bridged<Pool>(83, "stored_file_path", [](const string& name) { return stored_file_path(name); }),
      bridged<Pool>(84, "vigem_xbox_gamepad_state_default", [] { return VigemXboxGamepadState{}; }),
      bridged<Pool>(85, "virtual_display_config_default", [] { return VirtualDisplayConfig{}; }),
  };
}

}  // namespace

const bridge::FunctionTable& api_table() {
  static const bridge::FunctionTable table(functions());
  return table;
}

}  // namespace native_core::bridge_generated
