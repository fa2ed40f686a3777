// Instance, system, enumerations, events and paths.

#include <cstdio>
#include <cstring>

#include <openxr/openxr_reflection.h>

#include "xr/test_runtime/runtime_state.h"

namespace xr::test_runtime {
namespace {

constexpr XrSystemId kSystemId = 7;

void copy_text(char* out, std::size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

bool offered(const State& s, const char* name) {
  for (const auto& e : s.config.extensions) {
    if (e == name) return true;
  }
  return false;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_extensions(const char* layer, std::uint32_t capacity,
                                                    std::uint32_t* count,
                                                    XrExtensionProperties* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateInstanceExtensionProperties");
  if (layer) return XR_ERROR_API_LAYER_NOT_PRESENT;
  return fill(capacity, count, out, s.config.extensions,
              [](const std::string& name, XrExtensionProperties& p) {
                copy_text(p.extensionName, sizeof p.extensionName, name);
                p.extensionVersion = 1;
              });
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_layers(std::uint32_t capacity, std::uint32_t* count,
                                                XrApiLayerProperties* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateApiLayerProperties");
  return fill(capacity, count, out, std::vector<int>{}, [](int, XrApiLayerProperties&) {});
}

XRAPI_ATTR XrResult XRAPI_CALL create_instance(const XrInstanceCreateInfo* info,
                                               XrInstance* instance) {
  ORVELXR_RUNTIME_ENTER("xrCreateInstance");
  if (!info || !instance || info->type != XR_TYPE_INSTANCE_CREATE_INFO) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  if (s.instance_alive) return XR_ERROR_LIMIT_REACHED;
  for (std::uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    const char* name = info->enabledExtensionNames[i];
    // The loader's own debug extension is answered by the loader.
    if (std::strcmp(name, XR_EXT_DEBUG_UTILS_EXTENSION_NAME) == 0) continue;
    if (!offered(s, name)) return XR_ERROR_EXTENSION_NOT_PRESENT;
  }
  s.enabled_extensions.assign(info->enabledExtensionNames,
                              info->enabledExtensionNames + info->enabledExtensionCount);
  s.instance = s.make_handle<XrInstance>();
  s.instance_alive = true;
  *instance = s.instance;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_instance(XrInstance instance) {
  ORVELXR_RUNTIME_ENTER("xrDestroyInstance");
  if (!s.instance_alive || instance != s.instance) return XR_ERROR_HANDLE_INVALID;
  s.instance_alive = false;
  s.system_fetched = false;
  s.events.clear();
  write_record(s);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_instance_properties(XrInstance instance,
                                                       XrInstanceProperties* out) {
  ORVELXR_RUNTIME_ENTER("xrGetInstanceProperties");
  if (instance != s.instance || !out) return XR_ERROR_HANDLE_INVALID;
  out->runtimeVersion = XR_MAKE_VERSION(0, 1, 0);
  copy_text(out->runtimeName, sizeof out->runtimeName, "OrvelXR test runtime");
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL poll_event(XrInstance instance, XrEventDataBuffer* out) {
  ORVELXR_RUNTIME_ENTER("xrPollEvent");
  if (instance != s.instance || !out) return XR_ERROR_HANDLE_INVALID;
  if (s.events.empty()) return XR_EVENT_UNAVAILABLE;
  *out = s.events.front();
  s.events.pop_front();
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL result_to_string(XrInstance, XrResult value,
                                                char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  const char* name = nullptr;
#define ORVELXR_RESULT_NAME(n, v) \
  case v:                         \
    name = #n;                    \
    break;
  switch (value) { XR_LIST_ENUM_XrResult(ORVELXR_RESULT_NAME) default : break; }
#undef ORVELXR_RESULT_NAME
  if (name) {
    copy_text(buffer, XR_MAX_RESULT_STRING_SIZE, name);
  } else {
    std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "XR_%s_%d",
                  value < 0 ? "UNKNOWN_FAILURE" : "UNKNOWN_SUCCESS", static_cast<int>(value));
  }
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL structure_type_to_string(XrInstance, XrStructureType value,
                                                        char buffer[XR_MAX_STRUCTURE_NAME_SIZE]) {
  const char* name = nullptr;
#define ORVELXR_TYPE_NAME(n, v) \
  case v:                       \
    name = #n;                  \
    break;
  switch (value) { XR_LIST_ENUM_XrStructureType(ORVELXR_TYPE_NAME) default : break; }
#undef ORVELXR_TYPE_NAME
  if (name) {
    copy_text(buffer, XR_MAX_STRUCTURE_NAME_SIZE, name);
  } else {
    std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "XR_UNKNOWN_STRUCTURE_TYPE_%d",
                  static_cast<int>(value));
  }
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_system(XrInstance instance, const XrSystemGetInfo* info,
                                          XrSystemId* system) {
  ORVELXR_RUNTIME_ENTER("xrGetSystem");
  if (instance != s.instance || !info || !system) return XR_ERROR_HANDLE_INVALID;
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY) {
    return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
  }
  s.system_fetched = true;
  *system = kSystemId;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_system_properties(XrInstance instance, XrSystemId system,
                                                     XrSystemProperties* out) {
  ORVELXR_RUNTIME_ENTER("xrGetSystemProperties");
  if (instance != s.instance || !out) return XR_ERROR_HANDLE_INVALID;
  if (system != kSystemId) return XR_ERROR_SYSTEM_INVALID;
  out->systemId = kSystemId;
  out->vendorId = 0;
  copy_text(out->systemName, sizeof out->systemName, s.config.system_name);
  out->graphicsProperties = {4096, 4096, 16};
  out->trackingProperties = {XR_TRUE, XR_TRUE};
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_view_configurations(XrInstance instance, XrSystemId system,
                                                             std::uint32_t capacity,
                                                             std::uint32_t* count,
                                                             XrViewConfigurationType* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateViewConfigurations");
  if (instance != s.instance) return XR_ERROR_HANDLE_INVALID;
  if (system != kSystemId) return XR_ERROR_SYSTEM_INVALID;
  return fill(capacity, count, out, s.config.view_configurations,
              [](XrViewConfigurationType t, XrViewConfigurationType& o) { o = t; });
}

bool has_configuration(const State& s, XrViewConfigurationType type) {
  for (auto t : s.config.view_configurations) {
    if (t == type) return true;
  }
  return false;
}

XRAPI_ATTR XrResult XRAPI_CALL get_view_configuration_properties(
    XrInstance instance, XrSystemId system, XrViewConfigurationType type,
    XrViewConfigurationProperties* out) {
  ORVELXR_RUNTIME_ENTER("xrGetViewConfigurationProperties");
  if (instance != s.instance || !out) return XR_ERROR_HANDLE_INVALID;
  if (system != kSystemId) return XR_ERROR_SYSTEM_INVALID;
  if (!has_configuration(s, type)) return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  out->viewConfigurationType = type;
  out->fovMutable = XR_FALSE;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_view_configuration_views(
    XrInstance instance, XrSystemId system, XrViewConfigurationType type, std::uint32_t capacity,
    std::uint32_t* count, XrViewConfigurationView* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateViewConfigurationViews");
  if (instance != s.instance) return XR_ERROR_HANDLE_INVALID;
  if (system != kSystemId) return XR_ERROR_SYSTEM_INVALID;
  if (!has_configuration(s, type)) return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  return fill(capacity, count, out, s.config.views,
              [](const ViewConfig& v, XrViewConfigurationView& o) {
                o.recommendedImageRectWidth = v.width;
                o.recommendedImageRectHeight = v.height;
                o.maxImageRectWidth = v.max_width;
                o.maxImageRectHeight = v.max_height;
                o.recommendedSwapchainSampleCount = 1;
                o.maxSwapchainSampleCount = 1;
              });
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_blend_modes(XrInstance instance, XrSystemId system,
                                                     XrViewConfigurationType type,
                                                     std::uint32_t capacity, std::uint32_t* count,
                                                     XrEnvironmentBlendMode* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateEnvironmentBlendModes");
  if (instance != s.instance) return XR_ERROR_HANDLE_INVALID;
  if (system != kSystemId) return XR_ERROR_SYSTEM_INVALID;
  if (!has_configuration(s, type)) return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  return fill(capacity, count, out, s.config.blend_modes,
              [](XrEnvironmentBlendMode m, XrEnvironmentBlendMode& o) { o = m; });
}

XRAPI_ATTR XrResult XRAPI_CALL string_to_path(XrInstance instance, const char* text, XrPath* path) {
  ORVELXR_RUNTIME_ENTER("xrStringToPath");
  if (instance != s.instance || !text || !path) return XR_ERROR_HANDLE_INVALID;
  if (text[0] != '/') return XR_ERROR_PATH_FORMAT_INVALID;
  auto [it, inserted] = s.paths.try_emplace(text, static_cast<XrPath>(s.paths.size() + 1));
  (void)inserted;
  *path = it->second;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL path_to_string(XrInstance instance, XrPath path,
                                              std::uint32_t capacity, std::uint32_t* count,
                                              char* out) {
  ORVELXR_RUNTIME_ENTER("xrPathToString");
  if (instance != s.instance) return XR_ERROR_HANDLE_INVALID;
  for (const auto& [text, p] : s.paths) {
    if (p != path) continue;
    std::vector<char> chars(text.begin(), text.end());
    chars.push_back('\0');
    return fill(capacity, count, out, chars, [](char c, char& o) { o = c; });
  }
  return XR_ERROR_PATH_INVALID;
}

}  // namespace

PFN_xrVoidFunction instance_function(const std::string& name) {
  static const std::map<std::string, PFN_xrVoidFunction> table = {
      {"xrEnumerateInstanceExtensionProperties",
       reinterpret_cast<PFN_xrVoidFunction>(&enumerate_extensions)},
      {"xrEnumerateApiLayerProperties", reinterpret_cast<PFN_xrVoidFunction>(&enumerate_layers)},
      {"xrCreateInstance", reinterpret_cast<PFN_xrVoidFunction>(&create_instance)},
      {"xrDestroyInstance", reinterpret_cast<PFN_xrVoidFunction>(&destroy_instance)},
      {"xrGetInstanceProperties", reinterpret_cast<PFN_xrVoidFunction>(&get_instance_properties)},
      {"xrPollEvent", reinterpret_cast<PFN_xrVoidFunction>(&poll_event)},
      {"xrResultToString", reinterpret_cast<PFN_xrVoidFunction>(&result_to_string)},
      {"xrStructureTypeToString", reinterpret_cast<PFN_xrVoidFunction>(&structure_type_to_string)},
      {"xrGetSystem", reinterpret_cast<PFN_xrVoidFunction>(&get_system)},
      {"xrGetSystemProperties", reinterpret_cast<PFN_xrVoidFunction>(&get_system_properties)},
      {"xrEnumerateViewConfigurations",
       reinterpret_cast<PFN_xrVoidFunction>(&enumerate_view_configurations)},
      {"xrGetViewConfigurationProperties",
       reinterpret_cast<PFN_xrVoidFunction>(&get_view_configuration_properties)},
      {"xrEnumerateViewConfigurationViews",
       reinterpret_cast<PFN_xrVoidFunction>(&enumerate_view_configuration_views)},
      {"xrEnumerateEnvironmentBlendModes",
       reinterpret_cast<PFN_xrVoidFunction>(&enumerate_blend_modes)},
      {"xrStringToPath", reinterpret_cast<PFN_xrVoidFunction>(&string_to_path)},
      {"xrPathToString", reinterpret_cast<PFN_xrVoidFunction>(&path_to_string)},
  };
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace xr::test_runtime
