#include "platform/fake/fake_usb_devices.h"

#include <algorithm>
#include <utility>

namespace platform {

struct FakeUsbFacility::WatchState {
  std::mutex mutex;  // held while a callback runs, so one watch sees one event at a time
  UsbWatchCallbacks callbacks;
  bool active = true;
};

class FakeUsbFacility::Watch final : public UsbWatch {
 public:
  explicit Watch(std::shared_ptr<WatchState> state) : state_(std::move(state)) {}
  ~Watch() override {
    std::lock_guard lock(state_->mutex);
    state_->active = false;
  }

 private:
  std::shared_ptr<WatchState> state_;
};

FakeUsbFacility::FakeUsbFacility(std::vector<UsbDeviceInfo> devices)
    : devices_(std::move(devices)) {}

void FakeUsbFacility::set_devices(std::vector<UsbDeviceInfo> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}

void FakeUsbFacility::plug(const UsbDeviceInfo& device) {
  {
    std::lock_guard lock(mutex_);
    devices_.push_back(device);
  }
  deliver({UsbHotplugEvent::Kind::Connected, device});
}

void FakeUsbFacility::unplug(const std::string& id) {
  UsbDeviceInfo gone;
  gone.id = id;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [&](const UsbDeviceInfo& d) { return d.id == id; });
    if (it != devices_.end()) {
      gone = *it;
      devices_.erase(it);
    }
  }
  deliver({UsbHotplugEvent::Kind::Disconnected, gone});
}

void FakeUsbFacility::emit(const UsbHotplugEvent& event) { deliver(event); }

void FakeUsbFacility::fail_listing(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  listing_failure_ = std::move(message);
}

void FakeUsbFacility::fail_watch(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  watch_failure_ = std::move(message);
}

void FakeUsbFacility::end_watches() {
  std::vector<std::shared_ptr<WatchState>> states;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : watches_) {
      if (auto state = weak.lock()) states.push_back(std::move(state));
    }
    watches_.clear();
  }
  for (auto& state : states) {
    std::lock_guard lock(state->mutex);
    if (!state->active) continue;
    state->active = false;
    if (state->callbacks.on_end) state->callbacks.on_end();
  }
}

std::size_t FakeUsbFacility::running_watches() const {
  std::lock_guard lock(mutex_);
  return std::count_if(watches_.begin(), watches_.end(), [](const auto& weak) {
    auto state = weak.lock();
    return state && state->active;
  });
}

Result<std::vector<UsbDeviceInfo>> FakeUsbFacility::devices() {
  std::lock_guard lock(mutex_);
  if (listing_failure_) return fail(ErrorKind::Failed, *listing_failure_);
  return devices_;
}

Result<std::unique_ptr<UsbWatch>> FakeUsbFacility::watch(UsbWatchCallbacks callbacks) {
  std::lock_guard lock(mutex_);
  if (watch_failure_) return fail(ErrorKind::Failed, *watch_failure_);
  auto state = std::make_shared<WatchState>();
  state->callbacks = std::move(callbacks);
  watches_.push_back(state);
  return std::make_unique<Watch>(std::move(state));
}

void FakeUsbFacility::deliver(const UsbHotplugEvent& event) {
  std::vector<std::shared_ptr<WatchState>> states;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : watches_) {
      if (auto state = weak.lock()) states.push_back(std::move(state));
    }
  }
  for (auto& state : states) {
    std::lock_guard lock(state->mutex);
    if (state->active && state->callbacks.on_event) state->callbacks.on_event(event);
  }
}

UsbDeviceInfo fake_usb_device(std::string id, std::uint16_t vendor_id, std::uint16_t product_id) {
  UsbDeviceInfo device;
  device.id = std::move(id);
  device.vendor_id = vendor_id;
  device.product_id = product_id;
  return device;
}

}  // namespace platform
