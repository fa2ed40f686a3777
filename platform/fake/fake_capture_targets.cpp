#include "platform/fake/fake_capture_targets.h"

namespace platform {

void FakeCaptureTargets::set_supported(Result<bool> answer) {
  std::lock_guard lock(mutex_);
  supported_ = std::move(answer);
}

void FakeCaptureTargets::set_pick_result(Result<std::vector<CaptureTarget>> result) {
  std::lock_guard lock(mutex_);
  pick_ = std::move(result);
}

std::vector<std::optional<std::string>> FakeCaptureTargets::picker_titles() const {
  std::lock_guard lock(mutex_);
  return titles_;
}

Result<bool> FakeCaptureTargets::is_capture_supported() {
  std::lock_guard lock(mutex_);
  return supported_;
}

Result<std::vector<CaptureTarget>> FakeCaptureTargets::run_target_picker(
    const std::optional<std::string>& title) {
  std::lock_guard lock(mutex_);
  titles_.push_back(title);
  return pick_;
}

}  // namespace platform
