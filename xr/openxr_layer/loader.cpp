#include "xr/openxr_layer/loader.h"

#include <dlfcn.h>

#include "xr/openxr_layer/log.h"

namespace openxr_layer {
namespace {

constexpr const char* kLoaderLibrary = "libopenxr_loader.so.1";

}  // namespace

tl::expected<std::shared_ptr<const OxrLoader>, OxrError> OxrLoader::open() {
  std::shared_ptr<OxrLoader> loader(new OxrLoader());
  // Local: the loader's symbols stay out of the process's namespace, so that nothing else binds
  // to them and keeps the library from closing.
  loader->library_ = ::dlopen(kLoaderLibrary, RTLD_NOW | RTLD_LOCAL);
  if (loader->library_ == nullptr) {
    log()->warn("cannot open the OpenXR loader: {}", ::dlerror());
    return tl::unexpected(openxr_error(XR_ERROR_RUNTIME_UNAVAILABLE));
  }
  loader->get_instance_proc_addr = reinterpret_cast<PFN_xrGetInstanceProcAddr>(
      ::dlsym(loader->library_, "xrGetInstanceProcAddr"));
  if (loader->get_instance_proc_addr == nullptr) {
    return tl::unexpected(openxr_error(XR_ERROR_RUNTIME_UNAVAILABLE));
  }
  auto global = [&](const char* name, auto& slot) {
    PFN_xrVoidFunction fn = nullptr;
    if (XR_SUCCEEDED(loader->get_instance_proc_addr(XR_NULL_HANDLE, name, &fn))) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(fn);
    }
  };
  global("xrEnumerateInstanceExtensionProperties", loader->enumerate_instance_extension_properties);
  global("xrCreateInstance", loader->create_instance);
  if (!loader->enumerate_instance_extension_properties || !loader->create_instance) {
    return tl::unexpected(openxr_error(XR_ERROR_RUNTIME_UNAVAILABLE));
  }
  return loader;
}

OxrLoader::~OxrLoader() {
  if (library_ != nullptr) ::dlclose(library_);
}

}  // namespace openxr_layer
