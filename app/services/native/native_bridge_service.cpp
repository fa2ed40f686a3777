#include "app/services/native/native_bridge_service.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "app/services/localized_text.h"
#include "app/services/native/log.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/storage_service.h"

namespace app::services::native {

namespace {

namespace logging = core::logging;
namespace server = ipc_messages::server_message;
namespace window_type = common_kox::data::rendering_window_type;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(const NativeError& error) { return q(error.display()); }

bool is_display(const RenderingWindow& w) {
  return std::holds_alternative<window_type::Display>(w.window_type);
}
bool is_picked(const RenderingWindow& w) {
  return std::holds_alternative<window_type::PickedTarget>(w.window_type);
}
bool is_openxr(const ArDevice& device) {
  return std::holds_alternative<ar_driver_utils::ar_device::OpenXR>(device.device_type);
}

// Runs an operation whose caller does not wait, keeping its failure in the log.
QCoro::Task<void> unawaited(QCoro::Task<NativeResult<std::vector<ArDevice>>> task) {
  auto done = co_await task;
  if (!done) log()->error("Failed to refresh AR devices: " + q(done.error()));
}

}  // namespace

NativeBridgeService::NativeBridgeService(NativeCoreApi& api, StorageService& storage,
                                         QObject* parent)
    : QObject(parent), api_(api), storage_(storage) {
  for (auto changed :
       {&NativeBridgeService::renderingWindowsChanged, &NativeBridgeService::selectedMonitorChanged,
        &NativeBridgeService::isVirtualDisplaySupportedChanged}) {
    connect(this, changed, this, &NativeBridgeService::riRididRenderingWindowsChanged);
  }
}

QCoro::Task<NativeResult<void>> NativeBridgeService::init(RendererLink& link) {
  link_ = &link;
  watchScreens();

  auto glasses = co_await api_.glasses_service_new();
  if (!glasses) co_return tl::unexpected(glasses.error());
  glassesService_ = *glasses;
  auto display = co_await api_.virtual_display_new();
  if (!display) co_return tl::unexpected(display.error());
  virtualDisplay_ = *display;
  auto scap = co_await api_.scap_service_new();
  if (!scap) co_return tl::unexpected(scap.error());
  scapService_ = *scap;
  auto vigem = co_await api_.vigem_service_new();
  if (!vigem) co_return tl::unexpected(vigem.error());
  vigemService_ = *vigem;

  api_.glasses_service_set_listener(glassesService_)
      .listen(
          [this](const std::vector<ArDevice>& devices) { onGlassesUsbList(devices); },
          [](const NativeError& error) { log()->error("Glasses USB stream ended: " + q(error)); });

  auto names = co_await api_.get_known_monitor_names();
  if (!names) co_return tl::unexpected(names.error());
  knownMonitorNames_ = *names;
  auto supported = co_await api_.virtual_display_is_supported(virtualDisplay_);
  if (!supported) co_return tl::unexpected(supported.error());
  if (*supported != isVirtualDisplaySupported_) {
    isVirtualDisplaySupported_ = *supported;
    Q_EMIT isVirtualDisplaySupportedChanged();
  }

  unawaited(refreshArDevices());
  refreshAvailableMonitors();

  connect(this, &NativeBridgeService::renderingWindowsChanged, this,
          &NativeBridgeService::checkSelectedMonitor);
  connect(this, &NativeBridgeService::selectedMonitorChanged, this,
          &NativeBridgeService::checkSelectedMonitor);
  checkSelectedMonitor();
  connect(link_, &RendererLink::isConnectedChanged, this, &NativeBridgeService::guardSession);
  connect(this, &NativeBridgeService::selectedDeviceChanged, this,
          &NativeBridgeService::guardSession);
  guardSession();
  co_return NativeResult<void>{};
}

void NativeBridgeService::watchScreens() {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (gui == nullptr) return;
  auto watch = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { onScreenEvent("changed"); });
    connect(screen, &QScreen::refreshRateChanged, this, [this] { onScreenEvent("changed"); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  connect(gui, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
    watch(screen);
    onScreenEvent("added");
  });
  connect(gui, &QGuiApplication::screenRemoved, this, [this] { onScreenEvent("removed"); });
  connect(gui, &QGuiApplication::primaryScreenChanged, this, [this] { onScreenEvent("changed"); });
}

void NativeBridgeService::onScreenEvent(const QString& type) {
  log()->info("Screen Event: " + type);
  refreshAvailableMonitors();
}

// ---- state ----

void NativeBridgeService::setSelectedDevice(std::optional<ArDevice> device) {
  if (device == selectedDevice_) return;
  selectedDevice_ = std::move(device);
  Q_EMIT selectedDeviceChanged();
}

void NativeBridgeService::setSelectedMonitor(std::optional<RenderingWindow> monitor) {
  if (monitor == selectedMonitor_) return;
  selectedMonitor_ = std::move(monitor);
  Q_EMIT selectedMonitorChanged();
}

void NativeBridgeService::setRenderingWindows(std::vector<RenderingWindow> windows) {
  renderingWindows_ = std::move(windows);
  Q_EMIT renderingWindowsChanged();
}

void NativeBridgeService::setPickedTargets(std::vector<RenderingWindow> targets) {
  pickedTargets_ = std::move(targets);
  Q_EMIT pickedTargetsChanged();
}

std::vector<RenderingWindow> NativeBridgeService::riRididRenderingWindows() const {
  if (!isVirtualDisplaySupported_) return {};
  std::vector<RenderingWindow> out;
  for (const auto& w : renderingWindows_) {
    if (!selectedMonitor_ || w.id != selectedMonitor_->id) out.push_back(w);
  }
  return out;
}

// ---- devices ----

QCoro::Task<NativeResult<std::vector<ArDevice>>> NativeBridgeService::refreshArDevices() {
  auto devices = co_await api_.glasses_service_get_connected_devices(glassesService_);
  if (!devices) co_return tl::unexpected(devices.error());
  arDevices_ = *devices;
  Q_EMIT arDevicesChanged();
  co_return *devices;
}

QCoro::Task<NativeResult<ArDevice>> NativeBridgeService::addPseudoDevice(
    NativeTask<ArDevice> fetch) {
  auto device = co_await fetch;
  if (!device) co_return tl::unexpected(device.error());
  listPseudoDevice(*device);
  co_return *device;
}

void NativeBridgeService::listPseudoDevice(const ArDevice& device) {
  const bool listed = std::any_of(arDevices_.begin(), arDevices_.end(),
                                  [&](const ArDevice& d) { return d.id == device.id; });
  if (!listed) {
    auto devices = arDevices_;
    devices.push_back(device);
    arDevices_ = std::move(devices);
    Q_EMIT arDevicesChanged();
  }
}

QCoro::Task<NativeResult<ArDevice>> NativeBridgeService::loadOpenXrDevice() {
  return addPseudoDevice(api_.ar_device_openxr_device());
}

QCoro::Task<NativeResult<ArDevice>> NativeBridgeService::loadVirtualGlasses() {
  // Shown in titles ("{device} connected"): named in the user's language, as the Remote one is.
  auto device = co_await api_.ar_device_virtual_device();
  if (!device) co_return tl::unexpected(device.error());
  device->name = localized("homeVirtualDevice", "Virtual Device").toStdString();
  listPseudoDevice(*device);
  co_return *device;
}

QCoro::Task<NativeResult<ArDevice>> NativeBridgeService::loadRemoteDevice(QString address) {
  const QString name = localized("homeRemoteDevice", "Remote Device");
  return addPseudoDevice(api_.ar_device_remote_device(address.toStdString(), name.toStdString()));
}

void NativeBridgeService::onGlassesUsbList(const std::vector<ArDevice>& devices) {
  arDevices_ = devices;
  Q_EMIT arDevicesChanged();
  if (selectedDevice_ && std::none_of(devices.begin(), devices.end(), [&](const ArDevice& d) {
        return d.id == selectedDevice_->id;
      })) {
    log()->info("Selected device is not in the list, resetting");
    setSelectedDevice(std::nullopt);
  }
}

QCoro::Task<NativeResult<std::vector<UsbDevice>>> NativeBridgeService::listUsbDevices() {
  co_return co_await api_.glasses_service_list_usb_devices(glassesService_);
}

QCoro::Task<NativeResult<std::string>> NativeBridgeService::usbDevicesToJson(
    std::vector<UsbDevice> devices) {
  co_return co_await api_.glasses_service_usb_devices_to_json(devices);
}

// ---- monitors ----

QCoro::Task<NativeResult<std::vector<RenderingWindow>>> NativeBridgeService::getRenderingWindows() {
  // Merged against the list as it was when the call began.
  const auto current = renderingWindows_;
  auto fresh = co_await api_.common_monitor_handler_get_rendering_windows();
  if (!fresh) co_return tl::unexpected(fresh.error());
  std::vector<RenderingWindow> merged;
  for (auto monitor : *fresh) {
    auto kept = std::find_if(current.begin(), current.end(),
                             [&](const RenderingWindow& w) { return w.id == monitor.id; });
    if (kept != current.end()) monitor.properties = kept->properties;
    log()->debug("Setting " + q(monitor.friendly_name) + " nodeId null");
    merged.push_back(std::move(monitor));
  }
  setRenderingWindows(merged);
  co_return merged;
}

QCoro::Task<void> NativeBridgeService::refreshAvailableMonitors() {
  auto refreshed = co_await getRenderingWindows();
  if (!refreshed) {
    log()->error("Failed to refresh monitors: " + q(refreshed.error()));
    co_return;
  }
  QStringList entries;
  for (const auto& w : renderingWindows_) {
    entries << QString::number(w.id) + ": " + q(w.name) + " - " + q(w.friendly_name) +
                   " | NodeId: null";
  }
  log()->debug("Refreshed Available Monitors: " + entries.join(", "));
}

int NativeBridgeService::getRenderingWindowIndex(const RenderingWindow& window) const {
  const std::vector<RenderingWindow>* list = nullptr;
  if (is_display(window)) list = &renderingWindows_;
  if (is_picked(window)) list = &pickedTargets_;
  if (list == nullptr) return -1;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].id == window.id) return static_cast<int>(i);
  }
  return -1;
}

void NativeBridgeService::updateRenderingWindow(const RenderingWindow& window) {
  const int index = getRenderingWindowIndex(window);
  if (index < 0) {
    log()->error("Rendering window not found");
    return;
  }
  if (is_display(window)) {
    auto copy = renderingWindows_;
    copy[static_cast<std::size_t>(index)] = window;
    setRenderingWindows(std::move(copy));
  } else {
    auto copy = pickedTargets_;
    copy[static_cast<std::size_t>(index)] = window;
    setPickedTargets(std::move(copy));
  }
  log()->info("Updated rendering window: " + QString::number(window.id));
}

QCoro::Task<void> NativeBridgeService::removeRenderingWindow(RenderingWindow window) {
  if (is_display(window) && virtualDisplayService_ != nullptr) {
    co_await virtualDisplayService_->removeVirtualDisplayByMonitor(window);
  } else if (is_picked(window)) {
    auto disposed = co_await api_.scap_service_dispose_target(scapService_, window.id);
    if (!disposed) log()->error("Failed to dispose capture target: " + q(disposed.error()));
    std::vector<RenderingWindow> kept;
    for (const auto& t : pickedTargets_) {
      if (t.id != window.id) kept.push_back(t);
    }
    setPickedTargets(std::move(kept));
  }
  if (link_ != nullptr) {
    // Named first: GCC 12 can destroy a temporary argument of an awaited call twice.
    ipc_messages::ServerMessage deactivate = server::Deactivate{window};
    co_await link_->sendMessageToRiRidid(std::move(deactivate));
  }
}

QCoro::Task<void> NativeBridgeService::removeAllPickedTargets() {
  const auto targets = pickedTargets_;
  for (const auto& target : targets) co_await removeRenderingWindow(target);
}

void NativeBridgeService::checkSelectedMonitor() {
  if (!selectedMonitor_) return;
  const auto id = selectedMonitor_->id;
  if (std::none_of(renderingWindows_.begin(), renderingWindows_.end(),
                   [&](const RenderingWindow& w) { return w.id == id; })) {
    log()->info("Selected monitor is not in the list, resetting");
    setSelectedMonitor(std::nullopt);
  }
}

void NativeBridgeService::guardSession() {
  if (link_ == nullptr || !link_->isConnected() || selectedDevice_) return;
  log()->info(QString("Stopping RiRidid: SelectedMonitor: %1, SelectedDevice: %2")
                  .arg(selectedMonitor_ ? "true" : "false", selectedDevice_ ? "true" : "false"));
  link_->stopRiRididProcessIfRunning();
}

// ---- the glasses' own monitor ----

std::optional<RenderingWindow> NativeBridgeService::loadSelectedDisplayForGlasses(
    const ArDevice& device) {
  if (is_openxr(device)) {
    setSelectedMonitor(std::nullopt);
    return std::nullopt;
  }
  if (auto stored = storage_.getSelectedDisplayId(device.product_id)) {
    for (const auto& w : renderingWindows_) {
      if (static_cast<std::int64_t>(w.id) == *stored) {
        setSelectedMonitor(w);
        return w;
      }
    }
  }
  for (const auto& w : renderingWindows_) {
    const QString friendly = q(w.friendly_name).toLower();
    for (const auto& name : knownMonitorNames_) {
      if (friendly.contains(q(name).toLower())) {
        log()->debug("Auto identified monitor: " + q(w.friendly_name));
        setSelectedMonitor(w);
        return w;
      }
    }
  }
  return std::nullopt;
}

void NativeBridgeService::setSelectedDisplayForGlasses(const ArDevice& device,
                                                       std::optional<RenderingWindow> monitor) {
  storage_.setSelectedDisplayId(device.product_id, monitor
                                                       ? std::optional<std::int64_t>(monitor->id)
                                                       : std::optional<std::int64_t>());
  setSelectedMonitor(std::move(monitor));
}

QCoro::Task<std::optional<std::pair<RenderingWindow, int>>>
NativeBridgeService::getDisplayIndexForGlasses(ArDevice device) {
  auto monitor = loadSelectedDisplayForGlasses(device);
  if (!monitor) co_return std::nullopt;
  auto fresh = co_await getRenderingWindows();
  if (!fresh) co_return std::nullopt;
  for (std::size_t i = 0; i < fresh->size(); ++i) {
    if ((*fresh)[i].id == monitor->id) {
      co_return std::make_pair((*fresh)[i], static_cast<int>(i) + 1);
    }
  }
  co_return std::nullopt;
}

QCoro::Task<NativeResult<bool>> NativeBridgeService::hasNativeUltrawideAnd3Dof(ArDevice device) {
  co_return co_await api_.glasses_service_has_native_ultrawide_and_3dof(device.product_id,
                                                                        device.vendor_id);
}

void NativeBridgeService::disconnectDevice(const ArDevice& device) {
  log()->info("Disconnecting Device " + q(device.name));
  if (navigateHome_) navigateHome_();
  // After the home screen's first frame.
  QTimer::singleShot(0, this, [this] {
    setSelectedDevice(std::nullopt);
    setSelectedMonitor(std::nullopt);
  });
}

// ---- drivers ----

QCoro::Task<bool> NativeBridgeService::isTestSigningActive() {
  auto enabled = co_await api_.is_test_signing_enabled();
  if (!enabled) {
    log()->error("Failed to check test signing: " + q(enabled.error()));
    co_return false;
  }
  co_return *enabled;
}

QCoro::Task<NativeResult<void>> NativeBridgeService::runCommandAsAdmin(QString path) {
  const std::filesystem::path file(path.toStdString());
  const std::string program = file.string();
  const std::string folder = file.parent_path().string();
  const std::optional<std::string> no_parameters;
  auto started = co_await api_.run_as_admin(program, no_parameters, folder);
  if (!started) {
    log()->error(q(started.error().text));
    co_return tl::unexpected(NativeError{NativeErrorKind::Call, "Failed to install drivers"});
  }
  co_return NativeResult<void>{};
}

}  // namespace app::services::native
