#include "glasses/glasses_drivers/hidapi_wrapper/desktop.h"

#include <algorithm>
#include <thread>

namespace glasses_drivers::hidapi_wrapper::desktop {
namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The serial number for hid_open; UTF-8 decoding is lenient since the text came from us.
std::wstring wide_from_utf8(const std::string& s) {
  std::wstring out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (std::size_t k = 1; k <= n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out += static_cast<wchar_t>(cp);
    i += n + 1;
  }
  return out;
}

std::string library_error(hid_device* device) {
  return utf8_from_wide(hid_error(device)).value_or("unknown error");
}

HidResult<std::size_t> count_or_error(int result, hid_device* device) {
  if (result < 0) return tl::unexpected(HidApiError::other(library_error(device)));
  return static_cast<std::size_t>(result);
}

class DesktopHidDeviceHandle final : public HidDeviceHandle {
 public:
  explicit DesktopHidDeviceHandle(hid_device* device) : device_(device) {}
  ~DesktopHidDeviceHandle() override { hid_close(device_); }

  HidFuture<HidResult<std::size_t>> write(std::span<const std::uint8_t> data) override {
    return ready(count_or_error(hid_write(device_, data.data(), data.size()), device_));
  }
  HidFuture<HidResult<std::size_t>> read(std::span<std::uint8_t> buffer) override {
    return ready(count_or_error(hid_read(device_, buffer.data(), buffer.size()), device_));
  }
  HidFuture<HidResult<std::size_t>> read_timeout(std::span<std::uint8_t> buffer,
                                                 std::int32_t timeout_ms) override {
    return ready(count_or_error(hid_read_timeout(device_, buffer.data(), buffer.size(), timeout_ms),
                                device_));
  }
  HidResult<void> set_blocking_mode(bool blocking) override {
    if (hid_set_nonblocking(device_, blocking ? 0 : 1) < 0) {
      return tl::unexpected(HidApiError::other(library_error(device_)));
    }
    return {};
  }
  HidFuture<HidResult<std::size_t>> send_feature_report(
      std::span<const std::uint8_t> data) override {
    return ready(
        count_or_error(hid_send_feature_report(device_, data.data(), data.size()), device_));
  }
  HidFuture<HidResult<std::size_t>> get_feature_report(std::span<std::uint8_t> buffer) override {
    return ready(
        count_or_error(hid_get_feature_report(device_, buffer.data(), buffer.size()), device_));
  }

 private:
  hid_device* device_;
};

HidResult<HidDevice> wrap(hid_device* device) {
  if (device == nullptr) {
    return tl::unexpected(HidApiError::of(HidApiError::Kind::OpenHidDeviceError));
  }
  return HidDevice(std::make_unique<DesktopHidDeviceHandle>(device));
}

class SystemClock final : public DriverClock {
 public:
  std::chrono::microseconds steady_now() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  std::chrono::microseconds system_now() override {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::max(std::chrono::microseconds(0),
                    std::chrono::duration_cast<std::chrono::microseconds>(since_epoch));
  }
  void sleep_for(std::chrono::microseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

class DesktopHidBackend final : public HidBackend {
 public:
  HidFuture<std::vector<DeviceInfo>> enumerate() override {
    hid_device_info* list = hid_enumerate(0, 0);
    auto devices = list_devices(list);
    hid_free_enumeration(list);
    return ready(std::move(devices));
  }
  HidFuture<HidResult<HidDevice>> open(std::uint16_t vendor_id, std::uint16_t product_id) override {
    return ready(wrap(hid_open(vendor_id, product_id, nullptr)));
  }
  HidFuture<HidResult<HidDevice>> open_path(const std::string& path) override {
    return ready(wrap(hid_open_path(path.c_str())));
  }
  HidResult<HidDevice> open_serial(std::uint16_t vendor_id, std::uint16_t product_id,
                                   const std::string& serial) override {
    const std::wstring wide = wide_from_utf8(serial);
    return wrap(hid_open(vendor_id, product_id, wide.c_str()));
  }
  DriverClock& clock() override { return clock_; }

 private:
  SystemClock clock_;
};

}  // namespace

HidResult<std::shared_ptr<HidBackend>> make_backend() {
  if (hid_init() != 0) {
    return tl::unexpected(HidApiError::of(HidApiError::Kind::InitializationError));
  }
  return std::shared_ptr<HidBackend>(std::make_shared<DesktopHidBackend>());
}

std::optional<std::string> utf8_from_wide(const wchar_t* text) {
  if (text == nullptr) return std::nullopt;
  std::string out;
  for (const wchar_t* p = text; *p != 0; ++p) {
    const auto cp = static_cast<std::uint32_t>(*p);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    append_utf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

std::vector<DeviceInfo> list_devices(const hid_device_info* first) {
  std::vector<DeviceInfo> out;
  for (const hid_device_info* d = first; d != nullptr; d = d->next) {
    DeviceInfo info;
    info.serial_number = utf8_from_wide(d->serial_number);
    info.manufacturer_string = utf8_from_wide(d->manufacturer_string);
    info.product_string = utf8_from_wide(d->product_string);
    info.path = d->path != nullptr ? std::string(d->path) : std::string();
    info.interface_number = d->interface_number;
    info.vendor_id = d->vendor_id;
    info.product_id = d->product_id;
    info.release_number = d->release_number;
    info.usage_page = d->usage_page;
    info.usage = d->usage;
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace glasses_drivers::hidapi_wrapper::desktop
