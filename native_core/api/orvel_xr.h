#pragma once
// The library's start-up and the small bridged calls of `api::orvel_xr`: logging, the log
// folder, the display names of supported glasses, and the JSON texts of the glasses records
// that the UI puts on the renderer's command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/glasses_config.h"

namespace native_core::api::orvel_xr {

/// The name of the app's folders.
inline constexpr std::string_view kAppName = "orvel_xr";
/// The logger that the USB library's own messages go to; the log filter switches it off.
inline constexpr std::string_view kUsbLibraryLogger = "libusb";
/// Every module at debug and above, nothing of the USB library.
inline constexpr std::string_view kLogFilter = "debug,libusb=off";

/// Starts the logger (once per process) and the reporting of calls that end the process.
void init_app();

/// The log folder; none without a home folder.
std::optional<std::string> get_log_path();

/// The 28 display names of supported glasses, makers' names first, then lower-case keys.
std::vector<std::string> get_known_monitor_names();

/// Compact JSON; throws when the text would not read back.
std::string ar_device_type_to_json_string(const ar_driver_utils::ArDeviceType& type);
std::string glasses_config_to_json_string(const ar_driver_utils::GlassesConfig& config);

}  // namespace native_core::api::orvel_xr
