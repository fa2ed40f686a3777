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
#include "native_core/api/services/app_mover_service.h"
#include "native_core/api/services/installed_apps.h"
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
      bridged<Pool>(1, "RiRididDisplaySetupManager_get_all_setups",
                    [](const Shared<Manager>& manager) {
                      DisplaySetups setups;
                      for (auto& [name, states] : manager->get_all_setups()) {
                        auto& handles = setups[name];
                        for (auto& state : states) handles.push_back({std::move(state)});
                      }
                      return setups;
                    }),
      bridged<Pool>(2, "RiRididDisplaySetupManager_get_rendering_windows",
                    [](const Shared<Manager>& manager, const string& name) {
                      return manager->get_rendering_windows(name);
                    }),
      bridged<Pool>(3, "RiRididDisplaySetupManager_load",
                    [] { return NewHandle<Manager>{Manager::load()}; }),
      // The contract has no error here; a failed write is logged by the store.
      bridged<Pool>(4, "RiRididDisplaySetupManager_remove_setup",
                    [](const Exclusive<Manager>& manager, const string& name) {
                      (void)manager->remove_setup(name);
                    }),

      // ---- GlassesService ----
      bridged<Pool>(
          5, "GlassesService_get_connected_devices",
          [](const Shared<GlassesService>& service) { return service->get_connected_devices(); }),
      bridged<Pool>(6, "GlassesService_has_native_ultrawide_and_3dof",
                    [](uint16_t product_id, uint16_t vendor_id) {
                      return GlassesService::has_native_ultrawide_and_3dof(product_id, vendor_id);
                    }),
      bridged<Pool>(
          7, "GlassesService_list_usb_devices",
          [](const Shared<GlassesService>& service) { return service->list_usb_devices(); }),
      bridged<Pool>(8, "GlassesService_new",
                    [] { return NewHandle<GlassesService>{GlassesService()}; }),
      bridged<Pool>(9, "GlassesService_set_listener",
                    [](const Exclusive<GlassesService>& service, Sink<std::vector<ArDevice>> sink) {
                      service->set_listener(
                          EventSink<std::vector<ArDevice>>::wrap(std::move(sink)));
                    }),
      bridged<Pool>(10, "GlassesService_usb_devices_to_json",
                    [](const std::vector<UsbDevice>& devices) {
                      return GlassesService::usb_devices_to_json(devices);
                    }),

      // ---- ScapService ----
      bridged<Pool>(
          11, "ScapService_dispose_target",
          [](const Exclusive<ScapService>& service, uint32_t id) { service->dispose_target(id); }),
      bridged<Pool>(12, "ScapService_has_permission",
                    [](const Shared<ScapService>& service) { return service->has_permission(); }),
      bridged<Pool>(13, "ScapService_is_supported",
                    [](const Shared<ScapService>& service) { return service->is_supported(); }),
      bridged<Pool>(14, "ScapService_new", [] { return NewHandle<ScapService>{ScapService()}; }),
      bridged<Pool>(
          15, "ScapService_request_permission",
          [](const Shared<ScapService>& service) { return service->request_permission(); }),
      bridged<Pool>(16, "ScapService_show_target_picker",
                    [](const Exclusive<ScapService>& service, const std::optional<string>& text) {
                      return service->show_target_picker(text);
                    }),

      // ---- SocketService ----
      bridged<Pool>(17, "SocketService_client_messages",
                    [](const Exclusive<SocketService>& service, Sink<ipc::ClientMessage> sink) {
                      service->client_messages(
                          EventSink<ipc::ClientMessage>::wrap(std::move(sink)));
                    }),
      bridged<Pool>(18, "SocketService_is_running",
                    [](const Shared<SocketService>& service) { return service->is_running(); }),
      bridged<Pool>(19, "SocketService_new",
                    [] { return NewHandle<SocketService>{SocketService()}; }),
      // Waits for room only while 256 messages are pending; the loop drains them without
      // waiting for any renderer, so this wait is short.
      bridged<Runtime>(20, "SocketService_send_event",
                       [](const Exclusive<SocketService>& service, ipc::ServerMessage message)
                           -> Awaitable<Fails<void>> { co_return service->send_event(message); }),
      bridged<Pool>(21, "SocketService_start_server",
                    [](const Exclusive<SocketService>& service) -> Fails<void> {
                      return service->start_server();
                    }),
      bridged<Pool>(22, "SocketService_stop_server",
                    [](const Exclusive<SocketService>& service) { service->stop_server(); }),

      // ---- VigemService (shared throughout: the service serialises its device itself) ----
      bridged<Pool>(24, "VigemService_connect_xbox360",
                    [](const Shared<VigemService>& service) -> Fails<void> {
                      return service->connect_xbox360();
                    }),
      bridged<Pool>(
          25, "VigemService_disconnect",
          [](const Shared<VigemService>& service) -> Fails<void> { return service->disconnect(); }),
      bridged<Pool>(26, "VigemService_is_connected",
                    [](const Shared<VigemService>& service) { return service->is_connected(); }),
      bridged<Pool>(27, "VigemService_new", [] { return NewHandle<VigemService>{VigemService()}; }),
      bridged<Pool>(28, "VigemService_update_gamepad",
                    [](const Shared<VigemService>& service, const VigemXboxGamepadState& state)
                        -> Fails<void> { return service->update_gamepad(state); }),

      // ---- VirtualDisplay ----
      bridged<Runtime>(29, "VirtualDisplay_add_virtual_display",
                       [](const Exclusive<VirtualDisplay>& vd, VirtualDisplayConfig config) {
                         return vd->add_virtual_display(std::move(config));
                       }),
      bridged<Runtime>(
          30, "VirtualDisplay_check_driver_installed",
          [](const Shared<VirtualDisplay>& vd) { return vd->check_driver_installed(); }),
      bridged<Runtime>(
          31, "VirtualDisplay_get_virtual_display_ids",
          [](const Shared<VirtualDisplay>& vd) { return vd->get_virtual_display_ids(); }),
      bridged<Runtime>(32, "VirtualDisplay_is_supported",
                       [](const Shared<VirtualDisplay>& vd) { return vd->is_supported(); }),
      bridged<Pool>(33, "VirtualDisplay_new",
                    [] { return NewHandle<VirtualDisplay>{VirtualDisplay()}; }),
      bridged<Runtime>(
          34, "VirtualDisplay_remove_all_virtual_displays",
          [](const Exclusive<VirtualDisplay>& vd) { return vd->remove_all_virtual_displays(); }),
      bridged<Runtime>(35, "VirtualDisplay_remove_virtual_display",
                       [](const Exclusive<VirtualDisplay>& vd, uint32_t monitor_id) {
                         return vd->remove_virtual_display(monitor_id);
                       }),

      // ---- free functions ----
      bridged<Pool>(36, "ar_device_default", [] { return ar_device_default(); }),
      bridged<Pool>(37, "ar_device_openxr_device", [] { return openxr_device(); }),
      bridged<Pool>(38, "ar_device_remote_device",
                    [](string address, string name) {
                      return remote_device(std::move(address), std::move(name));
                    }),
      bridged<Pool>(39, "ar_device_type_to_json_string",
                    [](const adu::ArDeviceType& type) {
                      return orvel_xr::ar_device_type_to_json_string(type);
                    }),
      bridged<Pool>(40, "ar_device_virtual_device", [] { return virtual_device(); }),
      bridged<Pool>(41, "base_storage_directory", [] { return base_storage_directory(); }),
      bridged<Pool>(42, "cli_args_default", [] { return data::CliArgs{}; }),
      bridged<Pool>(43, "cli_args_stringify",
                    [](const data::CliArgs& args) { return args.stringify(); }),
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
                      return data::CommonMonitorHandler::get_rendering_window_from_position(
                          p.first, p.second);
                    }),
      bridged<Pool>(47, "common_monitor_handler_get_rendering_windows",
                    [] { return data::CommonMonitorHandler::get_rendering_windows(); }),
      bridged<Pool>(48, "fps_default", [] { return data::default_fps(); }),
      bridged<Pool>(49, "fps_from_string",
                    [](const string& text) { return data::fps_from_string(text); }),
      bridged<Pool>(50, "fps_to_int", [](data::Fps fps) { return data::to_int(fps); }),
      bridged<Pool>(51, "fps_to_string_value",
                    [](data::Fps fps) { return string(data::to_string_value(fps)); }),
      bridged<Pool>(52, "get_driver_version",
                    [](const string& path) { return admin::get_driver_version(path); }),
      bridged<Pool>(53, "get_known_monitor_names",
                    [] { return orvel_xr::get_known_monitor_names(); }),
      bridged<Pool>(54, "get_log_path", [] { return orvel_xr::get_log_path(); }),
      bridged<Pool>(55, "get_record_target", [] { return std::vector<RecordTarget>{}; }),
      bridged<Pool>(56, "glasses_config_to_json_string",
                    [](const adu::GlassesConfig& config) {
                      return orvel_xr::glasses_config_to_json_string(config);
                    }),
      bridged<Pool>(57, "has_accessibility_permission", [] { return true; }),
      bridged<Pool>(58, "immersive_asset_default", [] { return data::ImmersiveAsset{}; }),
      bridged<Caller>(59, "immersive_asset_from_json",
                      [](const string& text) { return immersive_asset_from_json(text); }),
      bridged<Caller>(
          60, "immersive_asset_to_json",
          [](const data::ImmersiveAsset& asset) { return immersive_asset_to_json(asset); }),
      bridged<Pool>(61, "imu_filter_type_from_json_string",
                    [](const string& text) { return imu_filter_type_from_json_string(text); }),
      bridged<Pool>(
          62, "imu_filter_type_to_json_string",
          [](const adu::ImuFilterType& filter) { return imu_filter_type_to_json_string(filter); }),
      bridged<Pool>(63, "init_app", [] { orvel_xr::init_app(); }),
      bridged<Pool>(64, "is_test_signing_enabled", [] { return admin::is_test_signing_enabled(); }),
      bridged<Pool>(65, "launch_app_and_move_to_display",
                    [](const string& path, int32_t x, int32_t y, int32_t width,
                       int32_t height) -> Fails<void> {
                      return AppMover().launch_app_and_move_to_display(path, {x, y, width, height});
                    }),
      bridged<Pool>(66, "list_installed_apps",
                    [] { return installed_apps::list_installed_apps(); }),
      bridged<Pool>(67, "list_open_windows", [] { return AppMover().list_open_windows(); }),
      bridged<Pool>(68, "move_all_apps_to_display",
                    [](int32_t x, int32_t y, int32_t width, int32_t height) -> Fails<uint32_t> {
                      return AppMover().move_all_apps_to_display({x, y, width, height});
                    }),
      bridged<Pool>(
          69, "move_window_to_display",
          [](uint64_t window, int32_t x, int32_t y, int32_t width, int32_t height) -> Fails<void> {
            return AppMover().move_window_to_display(window, {x, y, width, height});
          }),
      bridged<Caller>(
          70, "rendering_window_decode_from_json",
          [](const string& text) { return data::RenderingWindow::decode_from_json(text); }),
      bridged<Pool>(71, "rendering_window_default", [] { return data::RenderingWindow{}; }),
      bridged<Caller>(72, "rendering_window_encode_to_json",
                      [](const data::RenderingWindow& window) {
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
      bridged<Pool>(76, "rendering_window_type_default",
                    [] { return data::RenderingWindowType{}; }),
      bridged<Pool>(77, "request_accessibility_permission", [] { return true; }),
      bridged<Pool>(78, "resolution_default", [] { return data::default_resolution(); }),
      bridged<Pool>(79, "resolution_from_string",
                    [](const string& text) { return data::resolution_from_string(text); }),
      bridged<Pool>(80, "resolution_to_string_value",
                    [](data::Resolution r) { return string(data::to_string_value(r)); }),
      bridged<Pool>(
          81, "run_as_admin",
          [](const string& file, const std::optional<string>& parameters, const string& folder) {
            return admin::run_as_admin(file, parameters, folder);
          }),
      bridged<Pool>(82, "set_display_positions",
                    [](const wire::DisplayPositionMap& entries) {
                      data::DisplayPositions positions;
                      for (const auto& [id, value] : entries)
                        positions[{id, value.first}] = value.second;
                      return data::apply_display_positions(positions);
                    }),
      bridged<Pool>(83, "stored_file_path",
                    [](const string& name) { return stored_file_path(name); }),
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
