#include "glasses/glasses_drivers/hidapi_wrapper.h"

#include "glasses/glasses_drivers/hidapi_wrapper/desktop.h"
#include "glasses/glasses_drivers/hidapi_wrapper/fake.h"
#include "platform/platform.h"

namespace glasses_drivers::hidapi_wrapper {
namespace {

struct OverrideSlot {
  std::mutex mutex;
  std::optional<HidResult<std::shared_ptr<HidBackend>>> outcome;
};

OverrideSlot& override_slot() {
  static OverrideSlot slot;
  return slot;
}

HidResult<std::shared_ptr<HidBackend>> make_process_backend() {
  if (platform::use_fake_backends()) return std::shared_ptr<HidBackend>(fake::process_backend());
  return desktop::make_backend();
}

BackendResult to_backend_result(const HidResult<std::shared_ptr<HidBackend>>& outcome) {
  if (outcome) return *outcome;
  return tl::unexpected(DriverError::hid(outcome.error()));
}

}  // namespace

BackendResult HidBackendCell::get() {
  std::call_once(once_, [this] { outcome_ = factory_(); });
  return to_backend_result(*outcome_);
}

HidFuture<BackendResult> hid_api() {
  {
    auto& slot = override_slot();
    std::lock_guard lock(slot.mutex);
    if (slot.outcome) return ready(to_backend_result(*slot.outcome));
  }
  static HidBackendCell cell(make_process_backend);
  return ready(cell.get());
}

ScopedHidBackend::ScopedHidBackend(HidResult<std::shared_ptr<HidBackend>> outcome) {
  auto& slot = override_slot();
  std::lock_guard lock(slot.mutex);
  previous_ = std::move(slot.outcome);
  slot.outcome = std::move(outcome);
}

ScopedHidBackend::~ScopedHidBackend() {
  auto& slot = override_slot();
  std::lock_guard lock(slot.mutex);
  slot.outcome = std::move(previous_);
}

HidFuture<HidResult<HidDevice>> open_device(HidBackend& backend, const DeviceInfo& info) {
  if (!info.path.empty()) return backend.open_path(info.path);
  if (info.serial_number) {
    return ready(backend.open_serial(info.vendor_id, info.product_id, *info.serial_number));
  }
  return ready(HidResult<HidDevice>(tl::unexpected(HidApiError::cannot_open(info))));
}

HidFuture<HidResult<HidDevice>> open_by_ids(HidBackend& backend, std::uint16_t vendor_id,
                                            std::uint16_t product_id) {
  return backend.open(vendor_id, product_id);
}

HidFuture<HidResult<HidDevice>> open_by_path(HidBackend& backend, const std::string& path) {
  return backend.open_path(path);
}

}  // namespace glasses_drivers::hidapi_wrapper
