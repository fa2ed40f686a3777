#pragma once
// The capture picker: the user chooses a display or a window with the system's picker, on a
// thread of its own, and the choice becomes one of the current capture targets.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native_core/capture_targets/capture_targets.h"
#include "platform/capture_targets.h"

namespace native_core::capture_targets {

inline constexpr std::string_view kPickerCanceled = "User canceled the picker";
inline constexpr std::string_view kPickerChannelClosed =
    "Picker thread channel closed unexpectedly";

/// Blocks until the user has picked or dismissed the picker. The list holds the picked target,
/// or nothing when the pick is no current target (a window of this process, or one that went).
CaptureResult<std::vector<Target>> run_target_picker(
    const std::optional<std::string>& title = std::nullopt);
/// The same with `picker` as the system's picker.
CaptureResult<std::vector<Target>> run_target_picker(
    std::shared_ptr<platform::CaptureTargets> picker, const std::optional<std::string>& title);

/// The first target of a picker's list.
std::optional<Target> picked_to_target(const std::vector<Target>& picked);

}  // namespace native_core::capture_targets
