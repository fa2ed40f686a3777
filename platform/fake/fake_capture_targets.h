#pragma once
// A scripted capture picker: a test sets what the next pick returns and reads what it was asked.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture_targets.h"

namespace platform {

class FakeCaptureTargets final : public CaptureTargets {
 public:
  void set_supported(Result<bool> answer);
  /// What every following pick returns; by default the user cancels.
  void set_pick_result(Result<std::vector<CaptureTarget>> result);
  /// The titles the picker was shown with, in order.
  std::vector<std::optional<std::string>> picker_titles() const;

  Result<bool> is_capture_supported() override;
  Result<std::vector<CaptureTarget>> run_target_picker(
      const std::optional<std::string>& title) override;

 private:
  mutable std::mutex mutex_;
  Result<bool> supported_ = true;
  Result<std::vector<CaptureTarget>> pick_ = fail(ErrorKind::Canceled, kPickerCanceled);
  std::vector<std::optional<std::string>> titles_;
};

}  // namespace platform
