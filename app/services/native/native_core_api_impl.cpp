#include "app/services/native/native_core_api_impl.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include <atomic>

#include <QCoro/QCoroFuture>

#include "app/services/native/log.h"
#include "app/services/native/native_reply.h"
#include "native_core/client/api_ids.h"

namespace app::services::native {

namespace {

using native_core::client::ApiId;
using native_core::client::BridgeClient;
using native_core::client::CallArgs;
using native_core::client::Message;
using native_core::client::ReceivePort;
using Client = std::shared_ptr<const BridgeClient>;
namespace ids = native_core::client::api_ids;
namespace data = common_kox::data;
namespace adu = ar_driver_utils;
namespace ipc = ipc_messages;

Releaser releaser(const Client& client) {
  return [client](std::string_view type, std::uint64_t address) { client->release(type, address); };
}

template <class Tag>
bool usable(const NativeHandle<Tag>& handle) {
  return static_cast<bool>(handle);
}
template <class A>
bool usable(const A&) {
  return true;
}

// A handle argument is a borrowed use: one more native count, which the library drops when the
// call is done.
template <class Tag>
void put(const BridgeClient& client, CallArgs& args, const NativeHandle<Tag>& handle) {
  client.retain(Tag::kType, handle.address());
  args.add(handle.address());
}
// Positions left of or above the primary monitor travel as their two's-complement bits.
void put(const BridgeClient&, CallArgs& args, const DisplayRect& r) {
  args.add(r.x).add(r.y).add(r.width).add(r.height);
}
template <class A>
void put(const BridgeClient&, CallArgs& args, const A& value) {
  args.add(value);
}

template <class R>
NativeTask<R> fail_now(NativeError error) {
  co_return tl::unexpected(std::move(error));
}

NativeError dropped_handle_error() {
  return {NativeErrorKind::State, "a native handle was used after it was dropped"};
}

template <class R>
NativeTask<R> await_reply(Client client, std::int32_t id, ErrorForm form, CallArgs args) {
  auto promise = std::make_shared<QPromise<std::shared_ptr<Message>>>();
  promise->start();
  QFuture<std::shared_ptr<Message>> future = promise->future();
  auto taken = std::make_shared<std::atomic<bool>>(false);
  // The port lives in this frame until the reply is in; the future hands it to the event loop.
  ReceivePort port([promise, taken](Message message) {
    if (taken->exchange(true)) return;
    promise->addResult(std::make_shared<Message>(std::move(message)));
    promise->finish();
  });
  client->dispatch(id, std::move(args), port);
  std::shared_ptr<Message> reply = co_await future;
  co_return decode_reply<R>(*reply, form, releaser(client));
}

template <class R, class... A>
NativeTask<R> call(const Client& client, ApiId id, ErrorForm form, const A&... a) {
  if (!client) return fail_now<R>(not_initialised_error());
  if (!(usable(a) && ...)) return fail_now<R>(dropped_handle_error());
  CallArgs args = client->args();
  (put(*client, args, a), ...);
  return await_reply<R>(client, id, form, std::move(args));
}

template <class R, class... A>
NativeResult<R> call_sync(const Client& client, ApiId id, ErrorForm form, const A&... a) {
  if (!client) return tl::unexpected(not_initialised_error());
  CallArgs args = client->args();
  (put(*client, args, a), ...);
  Message reply = client->call_sync(id, std::move(args));
  return decode_reply<R>(reply, form, releaser(client));
}

void log_skipped_item(const NativeError& error) {
  log()->error("Skipped a native stream item: " + QString::fromStdString(error.text));
}

template <class T>
QCoro::Task<void> fail_stream_if(NativeTask<void> setup, NativeStream<T> stream) {
  auto done = co_await setup;
  if (!done) stream.fail(done.error());
}

template <class T, class Tag>
NativeStream<T> open_stream(const Client& client, ApiId id, const NativeHandle<Tag>& handle) {
  NativeStream<T> stream;
  if (!client) {
    stream.fail(not_initialised_error());
    return stream;
  }
  if (!handle) {
    stream.fail(dropped_handle_error());
    return stream;
  }
  // Posted on native threads; queued to the event loop, which keeps the order of the posts.
  auto port = std::make_shared<ReceivePort>([stream](Message posted) {
    auto message = std::make_shared<Message>(std::move(posted));
    if (auto* loop = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          loop, [stream, message] { feed_stream(stream, *message, &log_skipped_item); },
          Qt::QueuedConnection);
    }
  });
  stream.keep_alive(port);
  CallArgs args = client->args();
  put(*client, args, handle);
  args.add_sink(*port);
  // Nobody awaits the set-up itself; a failed set-up fails the stream.
  fail_stream_if(await_reply<void>(client, id, ErrorForm::None, std::move(args)), stream);
  return stream;
}

constexpr ErrorForm kNone = ErrorForm::None;
constexpr ErrorForm kCall = ErrorForm::Call;
constexpr ErrorForm kText = ErrorForm::Text;

}  // namespace

NativeError not_initialised_error() {
  return {NativeErrorKind::State,
          "The native bridge has not been initialised: await NativeCoreLib::init first"};
}

NativeCoreApiImpl::NativeCoreApiImpl(Client client) : client_(std::move(client)) {}

void NativeCoreApiImpl::bind(Client client) { client_ = std::move(client); }

NativeTask<void> NativeCoreApiImpl::init_app() { return call<void>(client_, ids::kInitApp, kNone); }

// ---- GlassesService ----
NativeTask<GlassesServiceHandle> NativeCoreApiImpl::glasses_service_new() {
  return call<GlassesServiceHandle>(client_, ids::kGlassesServiceNew, kNone);
}
NativeTask<std::vector<ArDevice>> NativeCoreApiImpl::glasses_service_get_connected_devices(
    const GlassesServiceHandle& service) {
  return call<std::vector<ArDevice>>(client_, ids::kGlassesServiceGetConnectedDevices, kNone,
                                     service);
}
NativeTask<bool> NativeCoreApiImpl::glasses_service_has_native_ultrawide_and_3dof(
    std::uint16_t product_id, std::uint16_t vendor_id) {
  return call<bool>(client_, ids::kGlassesServiceHasNativeUltrawideAnd3dof, kNone, product_id,
                    vendor_id);
}
NativeTask<std::vector<UsbDevice>> NativeCoreApiImpl::glasses_service_list_usb_devices(
    const GlassesServiceHandle& service) {
  return call<std::vector<UsbDevice>>(client_, ids::kGlassesServiceListUsbDevices, kNone, service);
}
NativeStream<std::vector<ArDevice>> NativeCoreApiImpl::glasses_service_set_listener(
    const GlassesServiceHandle& service) {
  return open_stream<std::vector<ArDevice>>(client_, ids::kGlassesServiceSetListener, service);
}
NativeTask<std::string> NativeCoreApiImpl::glasses_service_usb_devices_to_json(
    const std::vector<UsbDevice>& devices) {
  return call<std::string>(client_, ids::kGlassesServiceUsbDevicesToJson, kNone, devices);
}

// ---- SocketService ----
NativeTask<SocketServiceHandle> NativeCoreApiImpl::socket_service_new() {
  return call<SocketServiceHandle>(client_, ids::kSocketServiceNew, kNone);
}
NativeStream<ipc::ClientMessage> NativeCoreApiImpl::socket_service_client_messages(
    const SocketServiceHandle& service) {
  return open_stream<ipc::ClientMessage>(client_, ids::kSocketServiceClientMessages, service);
}
NativeTask<void> NativeCoreApiImpl::socket_service_start_server(
    const SocketServiceHandle& service) {
  return call<void>(client_, ids::kSocketServiceStartServer, kCall, service);
}
NativeTask<void> NativeCoreApiImpl::socket_service_send_event(const SocketServiceHandle& service,
                                                              const ipc::ServerMessage& message) {
  return call<void>(client_, ids::kSocketServiceSendEvent, kCall, service, message);
}

// ---- VigemService ----
NativeTask<VigemServiceHandle> NativeCoreApiImpl::vigem_service_new() {
  return call<VigemServiceHandle>(client_, ids::kVigemServiceNew, kNone);
}
NativeTask<void> NativeCoreApiImpl::vigem_service_connect_xbox360(
    const VigemServiceHandle& service) {
  return call<void>(client_, ids::kVigemServiceConnectXbox360, kCall, service);
}
NativeTask<void> NativeCoreApiImpl::vigem_service_update_gamepad(
    const VigemServiceHandle& service, const VigemXboxGamepadState& state) {
  return call<void>(client_, ids::kVigemServiceUpdateGamepad, kCall, service, state);
}
NativeTask<bool> NativeCoreApiImpl::vigem_service_is_connected(const VigemServiceHandle& service) {
  return call<bool>(client_, ids::kVigemServiceIsConnected, kNone, service);
}
NativeTask<void> NativeCoreApiImpl::vigem_service_disconnect(const VigemServiceHandle& service) {
  return call<void>(client_, ids::kVigemServiceDisconnect, kCall, service);
}

// ---- ScapService ----
NativeTask<ScapServiceHandle> NativeCoreApiImpl::scap_service_new() {
  return call<ScapServiceHandle>(client_, ids::kScapServiceNew, kNone);
}
NativeTask<void> NativeCoreApiImpl::scap_service_dispose_target(const ScapServiceHandle& service,
                                                                std::uint32_t target_id) {
  return call<void>(client_, ids::kScapServiceDisposeTarget, kNone, service, target_id);
}

// ---- VirtualDisplay ----
NativeTask<VirtualDisplayHandle> NativeCoreApiImpl::virtual_display_new() {
  return call<VirtualDisplayHandle>(client_, ids::kVirtualDisplayNew, kNone);
}
NativeTask<bool> NativeCoreApiImpl::virtual_display_is_supported(
    const VirtualDisplayHandle& display) {
  return call<bool>(client_, ids::kVirtualDisplayIsSupported, kNone, display);
}
NativeTask<bool> NativeCoreApiImpl::virtual_display_check_driver_installed(
    const VirtualDisplayHandle& display) {
  return call<bool>(client_, ids::kVirtualDisplayCheckDriverInstalled, kNone, display);
}
NativeTask<std::optional<VirtualDisplayResult>>
NativeCoreApiImpl::virtual_display_add_virtual_display(const VirtualDisplayHandle& display,
                                                       const VirtualDisplayConfig& config) {
  return call<std::optional<VirtualDisplayResult>>(client_, ids::kVirtualDisplayAddVirtualDisplay,
                                                   kNone, display, config);
}
NativeTask<std::vector<std::uint32_t>> NativeCoreApiImpl::virtual_display_get_virtual_display_ids(
    const VirtualDisplayHandle& display) {
  return call<std::vector<std::uint32_t>>(client_, ids::kVirtualDisplayGetVirtualDisplayIds, kNone,
                                          display);
}
// The two removals answer an error text when no driver is there to ask.
NativeTask<void> NativeCoreApiImpl::virtual_display_remove_virtual_display(
    const VirtualDisplayHandle& display, std::uint32_t monitor_id) {
  return call<void>(client_, ids::kVirtualDisplayRemoveVirtualDisplay, kCall, display, monitor_id);
}
NativeTask<void> NativeCoreApiImpl::virtual_display_remove_all_virtual_displays(
    const VirtualDisplayHandle& display) {
  return call<void>(client_, ids::kVirtualDisplayRemoveAllVirtualDisplays, kCall, display);
}

// ---- RiRididDisplaySetupManager ----
NativeTask<DisplaySetupManagerHandle> NativeCoreApiImpl::display_setup_manager_load() {
  return call<DisplaySetupManagerHandle>(client_, ids::kRiRididDisplaySetupManagerLoad, kNone);
}
NativeTask<DisplaySetups> NativeCoreApiImpl::display_setup_manager_get_all_setups(
    const DisplaySetupManagerHandle& manager) {
  return call<DisplaySetups>(client_, ids::kRiRididDisplaySetupManagerGetAllSetups, kNone, manager);
}
NativeTask<std::vector<data::RenderingWindow>>
NativeCoreApiImpl::display_setup_manager_get_rendering_windows(
    const DisplaySetupManagerHandle& manager, const std::string& name) {
  return call<std::vector<data::RenderingWindow>>(
      client_, ids::kRiRididDisplaySetupManagerGetRenderingWindows, kNone, manager, name);
}
NativeTask<void> NativeCoreApiImpl::display_setup_manager_remove_setup(
    const DisplaySetupManagerHandle& manager, const std::string& name) {
  return call<void>(client_, ids::kRiRididDisplaySetupManagerRemoveSetup, kNone, manager, name);
}

// ---- records ----
NativeTask<ArDevice> NativeCoreApiImpl::ar_device_openxr_device() {
  return call<ArDevice>(client_, ids::kArDeviceOpenxrDevice, kNone);
}
NativeTask<ArDevice> NativeCoreApiImpl::ar_device_virtual_device() {
  return call<ArDevice>(client_, ids::kArDeviceVirtualDevice, kNone);
}
NativeTask<ArDevice> NativeCoreApiImpl::ar_device_remote_device(const std::string& address,
                                                                const std::string& name) {
  return call<ArDevice>(client_, ids::kArDeviceRemoteDevice, kNone, address, name);
}
NativeTask<std::string> NativeCoreApiImpl::ar_device_type_to_json_string(
    const adu::ArDeviceType& type) {
  return call<std::string>(client_, ids::kArDeviceTypeToJsonString, kNone, type);
}
NativeTask<std::string> NativeCoreApiImpl::glasses_config_to_json_string(
    const adu::GlassesConfig& config) {
  return call<std::string>(client_, ids::kGlassesConfigToJsonString, kNone, config);
}
NativeTask<std::string> NativeCoreApiImpl::imu_filter_type_to_json_string(
    const adu::ImuFilterType& filter) {
  return call<std::string>(client_, ids::kImuFilterTypeToJsonString, kNone, filter);
}
NativeTask<adu::ImuFilterType> NativeCoreApiImpl::imu_filter_type_from_json_string(
    const std::string& text) {
  return call<adu::ImuFilterType>(client_, ids::kImuFilterTypeFromJsonString, kNone, text);
}
NativeTask<std::optional<std::string>> NativeCoreApiImpl::cli_args_stringify(
    const data::CliArgs& args) {
  return call<std::optional<std::string>>(client_, ids::kCliArgsStringify, kNone, args);
}
NativeResult<data::ImmersiveAsset> NativeCoreApiImpl::immersive_asset_from_json(
    const std::string& text) {
  return call_sync<data::ImmersiveAsset>(client_, ids::kImmersiveAssetFromJson, kCall, text);
}
NativeResult<std::string> NativeCoreApiImpl::immersive_asset_to_json(
    const data::ImmersiveAsset& asset) {
  return call_sync<std::string>(client_, ids::kImmersiveAssetToJson, kCall, asset);
}
NativeTask<std::vector<data::RenderingWindow>>
NativeCoreApiImpl::common_monitor_handler_get_rendering_windows() {
  return call<std::vector<data::RenderingWindow>>(
      client_, ids::kCommonMonitorHandlerGetRenderingWindows, kNone);
}

// ---- system functions ----
NativeTask<std::optional<std::string>> NativeCoreApiImpl::get_log_path() {
  return call<std::optional<std::string>>(client_, ids::kGetLogPath, kNone);
}
NativeTask<std::vector<std::string>> NativeCoreApiImpl::get_known_monitor_names() {
  return call<std::vector<std::string>>(client_, ids::kGetKnownMonitorNames, kNone);
}
NativeTask<std::string> NativeCoreApiImpl::base_storage_directory() {
  return call<std::string>(client_, ids::kBaseStorageDirectory, kNone);
}
NativeTask<std::optional<std::string>> NativeCoreApiImpl::get_driver_version(
    const std::string& path) {
  return call<std::optional<std::string>>(client_, ids::kGetDriverVersion, kNone, path);
}
NativeTask<bool> NativeCoreApiImpl::is_test_signing_enabled() {
  return call<bool>(client_, ids::kIsTestSigningEnabled, kNone);
}
NativeTask<void> NativeCoreApiImpl::run_as_admin(const std::string& file,
                                                 const std::optional<std::string>& parameters,
                                                 const std::string& folder) {
  return call<void>(client_, ids::kRunAsAdmin, kCall, file, parameters, folder);
}
NativeTask<bool> NativeCoreApiImpl::has_accessibility_permission() {
  return call<bool>(client_, ids::kHasAccessibilityPermission, kNone);
}
NativeTask<bool> NativeCoreApiImpl::request_accessibility_permission() {
  return call<bool>(client_, ids::kRequestAccessibilityPermission, kNone);
}

// ---- app mover ----
NativeTask<std::vector<OpenWindowInfo>> NativeCoreApiImpl::list_open_windows() {
  return call<std::vector<OpenWindowInfo>>(client_, ids::kListOpenWindows, kNone);
}
NativeTask<std::vector<InstalledAppInfo>> NativeCoreApiImpl::list_installed_apps() {
  return call<std::vector<InstalledAppInfo>>(client_, ids::kListInstalledApps, kNone);
}
NativeTask<void> NativeCoreApiImpl::move_window_to_display(std::uint64_t window,
                                                           DisplayRect display) {
  return call<void>(client_, ids::kMoveWindowToDisplay, kText, window, display);
}
NativeTask<std::uint32_t> NativeCoreApiImpl::move_all_apps_to_display(DisplayRect display) {
  return call<std::uint32_t>(client_, ids::kMoveAllAppsToDisplay, kText, display);
}
NativeTask<void> NativeCoreApiImpl::launch_app_and_move_to_display(const std::string& path,
                                                                   DisplayRect display) {
  return call<void>(client_, ids::kLaunchAppAndMoveToDisplay, kText, path, display);
}

}  // namespace app::services::native
