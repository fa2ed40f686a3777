#include "native_core/api/services/glasses_service.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "native_core/api/services/log.h"
#include "shared/ar_driver_utils/usb_ids.h"
#include "shared/common_kox/json/json.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::api::models {

std::string_view kind_name(const ar_driver_utils::ArDeviceType& type) {
  return std::visit(
      [](const auto& kind) { return std::decay_t<decltype(kind)>::json_variant().name; },
      static_cast<const ar_driver_utils::ArDeviceType::variant&>(type));
}

ArDevice openxr_device() {
  return {"openxr_id", "OpenXR Headset", "OpenXR", 0, 0, ar_driver_utils::ar_device::OpenXR{}};
}

ArDevice virtual_device() {
  return {"virtual_id", "Virtual Device", "Virtual", 0, 0, ar_driver_utils::ar_device::Virtual{}};
}

ArDevice remote_device(std::string address, std::string name) {
  ArDevice device{address, std::move(name), "Remote", 0, 0, {}};
  device.device_type = ar_driver_utils::ar_device::Remote{std::move(address)};
  return device;
}

ArDevice usb_glasses(const platform::UsbDeviceInfo& device,
                     const ar_driver_utils::ArDeviceType& kind) {
  const std::string brand(kind_name(kind));
  return {device.id,
          fmt::format("{} (#{})", brand, device.product_id),
          brand,
          device.vendor_id,
          device.product_id,
          kind};
}

}  // namespace native_core::api::models

namespace native_core::api::services {
namespace {

constexpr std::string_view kWatchEnded = "USB hotplug watcher stream ended.";

std::optional<ArDevice> as_glasses(const platform::UsbDeviceInfo& device) {
  auto kind = ar_driver_utils::ar_device_type_from_usb_ids(device.product_id, device.vendor_id);
  if (!kind) return std::nullopt;
  return models::usb_glasses(device, *kind);
}

// What one watch shares with its callbacks; the sink goes when the watch ends.
struct WatchState {
  std::shared_ptr<GlassesService::DeviceList> list;
  std::mutex mutex;
  std::optional<EventSink<std::vector<ArDevice>>> sink;
};

void on_hotplug(WatchState& state, const platform::UsbHotplugEvent& event) {
  std::lock_guard sink_lock(state.mutex);
  if (!state.sink) return;
  auto& list = *state.list;
  // The list is sent while it is locked, so lists reach the UI in the order of the changes.
  std::lock_guard lock(list.mutex);
  const std::string& id = event.device.id;
  if (event.kind == platform::UsbHotplugEvent::Kind::Connected) {
    const bool listed = std::any_of(list.devices.begin(), list.devices.end(),
                                    [&](const ArDevice& d) { return d.id == id; });
    if (listed) return;
    auto glasses = as_glasses(event.device);
    if (!glasses) return;
    glasses_service_log()->info("Device Connected (ID: {})", id);
    list.devices.push_back(std::move(*glasses));
    state.sink->add(list.devices);
    return;
  }
  const auto removed = std::erase_if(list.devices, [&](const ArDevice& d) { return d.id == id; });
  if (removed == 0) return;
  glasses_service_log()->info("ArDevice Disconnected: {}", id);
  state.sink->add(list.devices);
}

void on_watch_end(WatchState& state) {
  std::lock_guard lock(state.mutex);
  glasses_service_log()->info("{}", kWatchEnded);
  if (state.sink) state.sink->add_error(kWatchEnded);
  state.sink.reset();
}

}  // namespace

GlassesService::GlassesService() : GlassesService(platform::usb_facility()) {}

GlassesService::GlassesService(std::shared_ptr<platform::UsbFacility> usb) : usb_(std::move(usb)) {}

GlassesService::~GlassesService() = default;

void GlassesService::set_listener(EventSink<std::vector<ArDevice>> sink) {
  auto state = std::make_shared<WatchState>();
  state->list = list_;
  state->sink = std::move(sink);
  auto watch = usb_->watch(platform::UsbWatchCallbacks{
      [state](const platform::UsbHotplugEvent& event) { on_hotplug(*state, event); },
      [state] { on_watch_end(*state); }});
  if (!watch) {
    glasses_service_log()->error("Failed to start USB device watcher: {}", watch.error().text);
    return;  // the sink goes with `state`, which ends the stream
  }
  watches_.push_back(std::move(*watch));
}

std::vector<ArDevice> GlassesService::get_connected_devices() const {
  auto devices = usb_->devices();
  if (!devices) {
    glasses_service_log()->error("Failed to list USB devices: {}", devices.error().text);
    std::lock_guard lock(list_->mutex);
    return list_->devices;
  }
  std::vector<ArDevice> found;
  for (const auto& device : *devices) {
    if (auto glasses = as_glasses(device)) found.push_back(std::move(*glasses));
  }
  // A scan that worked is the truth, also when it found nothing: unplugged glasses go.
  std::lock_guard lock(list_->mutex);
  list_->devices = found;
  return found;
}

std::vector<UsbDevice> GlassesService::list_usb_devices() const {
  auto devices = usb_->devices();
  if (!devices) {
    glasses_service_log()->error("Failed to list USB devices: {}", devices.error().text);
    return {};
  }
  std::vector<UsbDevice> result;
  for (const auto& device : *devices) {
    UsbDevice usb{device.vendor_id,    device.product_id,    device.product,
                  device.manufacturer, device.serial_number, {}};
    for (const auto& interface : device.interfaces) {
      usb.interfaces.push_back({interface.number, interface.text});
    }
    result.push_back(std::move(usb));
  }
  return result;
}

std::string GlassesService::usb_devices_to_json(const std::vector<UsbDevice>& devices) {
  return common_kox::json::to_json(devices);
}

bool GlassesService::has_native_ultrawide_and_3dof(std::uint16_t product_id,
                                                   std::uint16_t vendor_id) {
  if (vendor_id == 0x3318) {
    constexpr std::uint16_t kProducts[] = {0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043D,
                                           0x043E, 0x0443, 0x0444, 0x1D9C, 0x1D9D, 0x1E74};
    return std::find(std::begin(kProducts), std::end(kProducts), product_id) != std::end(kProducts);
  }
  if (vendor_id == 0x35CA) {
    auto model = ar_driver_utils::viture_model_from_product_id(product_id);
    return model && *model == ar_driver_utils::VitureModel::Beast;
  }
  return false;
}

}  // namespace native_core::api::services
