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
  void set_supported(tl::expected<bool, std::string> answer);
  /// What every following pick returns; by default the user cancels.
  void set_pick_result(tl::expected<std::vector<CaptureTarget>, std::string> result);
  /// The titles the picker was shown with, in order.
  std::vector<std::optional<std::string>> picker_titles() const;

  tl::expected<bool, std::string> is_capture_supported() override;
  tl::expected<std::vector<CaptureTarget>, std::string> run_target_picker(
      const std::optional<std::string>& title) override;

 private:
  mutable std::mutex mutex_;
  tl::expected<bool, std::string> supported_ = true;
  tl::expected<std::vector<CaptureTarget>, std::string> pick_ =
      tl::unexpected(std::string(kPickerCanceled));
  std::vector<std::optional<std::string>> titles_;
};

}  // namespace platform
