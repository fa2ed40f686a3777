#pragma once
// The UI's handle on capture targets: whether capture works here, the picker, and the release of
// targets registered under an id.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "native_core/api/models/service_records.h"
#include "platform/capture_targets.h"

namespace native_core::api::services {

class ScapService {
 public:
  /// Over the process's capture facility.
  ScapService();
  explicit ScapService(std::shared_ptr<platform::CaptureTargets> targets);

  /// False also when the question cannot be answered (logged).
  bool is_supported() const;
  /// X11 asks no permission for capture, so both are true without asking anything.
  bool has_permission() const { return true; }
  bool request_permission() const { return true; }
  /// Releases the target registered under the id; an unknown id is ignored.
  void dispose_target(std::uint32_t id);
  /// Shows the picker and waits for the user; none when they cancel or it fails (logged).
  std::optional<models::PickedCaptureTarget> show_target_picker(
      const std::optional<std::string>& text);

  /// Keeps a target until it is disposed of. Nothing in the bridged API registers one yet.
  void register_target(std::uint32_t id, platform::CaptureTarget target);
  std::size_t registered_targets() const { return targets_.size(); }

 private:
  std::shared_ptr<platform::CaptureTargets> facility_;
  std::map<std::uint32_t, platform::CaptureTarget> targets_;
};

}  // namespace native_core::api::services
