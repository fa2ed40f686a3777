#include "native_core/api/services/scap_service.h"

#include "native_core/api/services/log.h"
#include "native_core/capture_targets/target_picker.h"
#include "shared/common_kox/logging/logging.h"

namespace native_core::api::services {
namespace {}  // namespace

ScapService::ScapService() : ScapService(platform::capture_targets()) {}

ScapService::ScapService(std::shared_ptr<platform::CaptureTargets> targets)
    : facility_(std::move(targets)) {}

bool ScapService::is_supported() const {
  auto supported = facility_->is_capture_supported();
  if (!supported) {
    scap_service_log()->error("Failed to check capture support: {}", supported.error().text);
    return false;
  }
  return *supported;
}

void ScapService::dispose_target(std::uint32_t id) { targets_.erase(id); }

std::optional<models::PickedCaptureTarget> ScapService::show_target_picker(
    const std::optional<std::string>& text) {
  auto picked = capture_targets::run_target_picker(facility_, text);
  if (!picked) {
    scap_service_log()->error("Failed to show target picker: {}", picked.error().text);
    return std::nullopt;
  }
  // A pick that is no current target (a window of this process, one that went) is no target.
  auto first = capture_targets::picked_to_target(*picked);
  if (!first) return std::nullopt;
  return models::PickedCaptureTarget{first->id,
                                     first->title,
                                     first->size,
                                     first->aux,
                                     first->kind == capture_targets::Target::Kind::Window,
                                     std::nullopt};
}

void ScapService::register_target(std::uint32_t id, platform::CaptureTarget target) {
  targets_[id] = std::move(target);
}

}  // namespace native_core::api::services
