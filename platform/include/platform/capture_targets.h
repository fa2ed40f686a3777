#pragma once
// What can be captured: whether screen and window capture works here, and the picker in which
// the user chooses a window or a display.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace platform {

/// A window or display the user picked. The two pairs are the picker's own (for X11 the
/// target's position and size).
struct CaptureTarget {
  std::uint32_t id = 0;
  std::string title;
  std::optional<std::pair<std::int32_t, std::int32_t>> first_pair;
  std::optional<std::pair<std::int32_t, std::int32_t>> second_pair;
  bool is_window = false;
  bool operator==(const CaptureTarget&) const = default;
};

inline constexpr const char* kPickerCanceled = "User canceled the picker";

class CaptureTargets {
 public:
  virtual ~CaptureTargets() = default;
  /// Fails when the question cannot be answered.
  virtual Result<bool> is_capture_supported() = 0;
  /// Shows the picker and waits until the user has picked or cancelled; `title` is shown to the
  /// user where the picker can show it. A cancel fails Canceled with kPickerCanceled.
  virtual Result<std::vector<CaptureTarget>> run_target_picker(
      const std::optional<std::string>& title) = 0;
};

/// The process's facility: the fake when use_fake_backends(), else X11 on $DISPLAY.
std::shared_ptr<CaptureTargets> capture_targets();

}  // namespace platform
