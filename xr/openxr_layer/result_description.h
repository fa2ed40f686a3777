#pragma once
// A fixed English sentence for each OpenXR result, as log lines quote it.

#include <string>

#include "xr/openxr_layer/openxr.h"

namespace openxr_layer {

/// "the provided XrPath was not valid" and the like; "unknown error (code N)" for others.
std::string result_description(XrResult result);

}  // namespace openxr_layer
