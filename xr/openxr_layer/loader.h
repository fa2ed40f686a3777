#pragma once
// The OpenXR loader, opened for one XR start and closed once nothing of that start is left. The
// loader keeps the runtime it loaded, with the extensions the runtime offered at that time, until
// its last instance ends; a start that made no instance would leave that stale runtime to the
// next start in the same process, which then fails. Closing the loader drops it.

#include <memory>

#include <tl/expected.hpp>

#include "xr/openxr_layer/error.h"
#include "xr/openxr_layer/openxr.h"

namespace openxr_layer {

/// The loader's entry points for one XR start.
class OxrLoader {
 public:
  /// The loader, newly opened; XR_ERROR_RUNTIME_UNAVAILABLE when it is not installed.
  static tl::expected<std::shared_ptr<const OxrLoader>, OxrError> open();
  ~OxrLoader();
  OxrLoader(const OxrLoader&) = delete;
  OxrLoader& operator=(const OxrLoader&) = delete;

  PFN_xrGetInstanceProcAddr get_instance_proc_addr = nullptr;
  PFN_xrEnumerateInstanceExtensionProperties enumerate_instance_extension_properties = nullptr;
  PFN_xrCreateInstance create_instance = nullptr;

 private:
  OxrLoader() = default;
  void* library_ = nullptr;
};

}  // namespace openxr_layer
