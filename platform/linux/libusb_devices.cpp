#include "platform/linux/libusb_devices.h"

#include <atomic>
#include <stop_token>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <libusb.h>

namespace platform::libusb {
namespace {

std::string error_text(int code) { return libusb_strerror(static_cast<libusb_error>(code)); }

// Bus and address name a device while it stays plugged in; the address changes on a re-plug.
std::string device_id(libusb_device* device) {
  return fmt::format("DeviceId(Bus({}), Address({}))", libusb_get_bus_number(device),
                     libusb_get_device_address(device));
}

std::string string_descriptor(libusb_device_handle* handle, std::uint8_t index) {
  if (handle == nullptr || index == 0) return {};
  unsigned char buffer[256];
  const int length = libusb_get_string_descriptor_ascii(handle, index, buffer, sizeof buffer);
  if (length <= 0) return {};
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Ids always; the strings and interfaces only when `read_strings` and the device can be opened.
UsbDeviceInfo describe(libusb_device* device, bool read_strings) {
  UsbDeviceInfo info;
  info.id = device_id(device);
  libusb_device_descriptor descriptor{};
  if (libusb_get_device_descriptor(device, &descriptor) != 0) return info;
  info.vendor_id = descriptor.idVendor;
  info.product_id = descriptor.idProduct;
  if (!read_strings) return info;

  libusb_device_handle* handle = nullptr;
  if (libusb_open(device, &handle) != 0) handle = nullptr;
  info.product = string_descriptor(handle, descriptor.iProduct);
  info.manufacturer = string_descriptor(handle, descriptor.iManufacturer);
  info.serial_number = string_descriptor(handle, descriptor.iSerialNumber);
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) != 0 &&
      libusb_get_config_descriptor(device, 0, &config) != 0) {
    config = nullptr;
  }
  if (config != nullptr) {
    for (int i = 0; i < config->bNumInterfaces; ++i) {
      const auto& interface = config->interface[i];
      if (interface.num_altsetting < 1) continue;
      const auto& setting = interface.altsetting[0];
      info.interfaces.push_back(
          {setting.bInterfaceNumber, string_descriptor(handle, setting.iInterface)});
    }
    libusb_free_config_descriptor(config);
  }
  if (handle != nullptr) libusb_close(handle);
  return info;
}

struct Context {
  libusb_context* context = nullptr;
  int init_error = 0;
  Context() {
    init_error = libusb_init(&context);
    if (init_error != 0) {
      context = nullptr;
      return;
    }
    // The library's own messages stay off; failures reach us as values.
    libusb_set_option(context, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_NONE);
  }
  ~Context() {
    if (context != nullptr) libusb_exit(context);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

class LibusbWatch final : public UsbWatch {
 public:
  explicit LibusbWatch(UsbWatchCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

  Result<void> start() {
    if (context_.context == nullptr)
      return tl::unexpected(Error{ErrorKind::Failed, error_text(context_.init_error)});
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
      return tl::unexpected(
          Error{ErrorKind::NotSupported, "hot-plug events are not supported on this system"});
    }
    const int result = libusb_hotplug_register_callback(
        context_.context,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                          LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY, &LibusbWatch::on_hotplug, this, &handle_);
    if (result != LIBUSB_SUCCESS)
      return tl::unexpected(Error{ErrorKind::Failed, error_text(result)});
    registered_ = true;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return {};
  }

  ~LibusbWatch() override {
    if (thread_.joinable()) {
      thread_.request_stop();
      thread_.join();
    }
    if (registered_) libusb_hotplug_deregister_callback(context_.context, handle_);
  }

 private:
  void run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      timeval timeout{0, 200'000};  // the stop request is seen within this
      const int result =
          libusb_handle_events_timeout_completed(context_.context, &timeout, nullptr);
      if (result != LIBUSB_SUCCESS && result != LIBUSB_ERROR_INTERRUPTED &&
          result != LIBUSB_ERROR_TIMEOUT) {
        if (callbacks_.on_end) callbacks_.on_end();
        return;
      }
    }
  }

  // libusb asks for no blocking I/O in here, so strings are not read for these events.
  static int LIBUSB_CALL on_hotplug(libusb_context*, libusb_device* device,
                                    libusb_hotplug_event event, void* self) {
    auto* watch = static_cast<LibusbWatch*>(self);
    UsbHotplugEvent change;
    change.kind = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED
                      ? UsbHotplugEvent::Kind::Connected
                      : UsbHotplugEvent::Kind::Disconnected;
    change.device = describe(device, false);
    if (watch->callbacks_.on_event) watch->callbacks_.on_event(change);
    return 0;
  }

  Context context_;
  UsbWatchCallbacks callbacks_;
  libusb_hotplug_callback_handle handle_ = 0;
  bool registered_ = false;
  std::jthread thread_;
};

class LibusbFacility final : public UsbFacility {
 public:
  Result<std::vector<UsbDeviceInfo>> devices() override {
    if (context_.context == nullptr)
      return tl::unexpected(Error{ErrorKind::Failed, error_text(context_.init_error)});
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context_.context, &list);
    if (count < 0)
      return tl::unexpected(Error{ErrorKind::Failed, error_text(static_cast<int>(count))});
    std::vector<UsbDeviceInfo> result;
    result.reserve(static_cast<std::size_t>(count));
    for (ssize_t i = 0; i < count; ++i) result.push_back(describe(list[i], true));
    libusb_free_device_list(list, 1);
    return result;
  }

  Result<std::unique_ptr<UsbWatch>> watch(UsbWatchCallbacks callbacks) override {
    auto watch = std::make_unique<LibusbWatch>(std::move(callbacks));
    if (auto started = watch->start(); !started) return tl::unexpected(started.error());
    return watch;
  }

 private:
  Context context_;
};

}  // namespace

std::shared_ptr<UsbFacility> make_usb_facility() { return std::make_shared<LibusbFacility>(); }

}  // namespace platform::libusb
