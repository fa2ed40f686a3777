#pragma once
// The HID backend over hidapi (hidraw).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <hidapi/hidapi.h>

#include "glasses/glasses_drivers/hidapi_wrapper.h"

namespace glasses_drivers::hidapi_wrapper::desktop {

/// Initialises hidapi; a failure gives InitializationError (the library's own text is dropped).
HidResult<std::shared_ptr<HidBackend>> make_backend();

/// The drivers' records of hidapi's list, one per entry in its order. A text that is not valid
/// Unicode becomes absent; the path is kept byte for byte.
std::vector<DeviceInfo> list_devices(const hid_device_info* first);

/// A wide text of the library as UTF-8; none when it holds no valid code points.
std::optional<std::string> utf8_from_wide(const wchar_t* text);

}  // namespace glasses_drivers::hidapi_wrapper::desktop
