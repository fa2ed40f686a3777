#include "xr/openxr_layer/init.h"

#include <algorithm>
#include <cstring>

#include <openxr/openxr_reflection.h>

#include "engine/render/render_plugin.h"
#include "xr/openxr_layer/log.h"
#include "xr/openxr_layer/poll_events.h"

namespace openxr_layer {

using engine::ecs::World;
using xr_layer::XrState;
namespace app = engine::app;

namespace {

// Counts from the runtime are not taken unchecked.
constexpr std::uint32_t kMaxViews = 16;
constexpr std::uint32_t kMaxListed = 256;

template <class T, class Call>
tl::expected<std::vector<T>, OxrError> enumerate(T blank, Call call) {
  std::uint32_t count = 0;
  XrResult r = call(0u, &count, static_cast<T*>(nullptr));
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (XR_FAILED(r)) return tl::unexpected(openxr_error(r));
    if (count > kMaxListed) return tl::unexpected(openxr_error(XR_ERROR_RUNTIME_FAILURE));
    std::vector<T> items(count, blank);
    if (count == 0) return items;
    r = call(count, &count, items.data());
    if (r == XR_ERROR_SIZE_INSUFFICIENT) continue;
    if (XR_FAILED(r)) return tl::unexpected(openxr_error(r));
    items.resize(std::min<std::size_t>(items.size(), count));
    return items;
  }
  return tl::unexpected(openxr_error(r));
}

tl::expected<OxrExtensions, OxrError> offered_extensions(const OxrLoader& loader) {
  auto props = enumerate<XrExtensionProperties>(
      {XR_TYPE_EXTENSION_PROPERTIES}, [&](std::uint32_t cap, std::uint32_t* n, auto* out) {
        return loader.enumerate_instance_extension_properties(nullptr, cap, n, out);
      });
  if (!props) return tl::unexpected(props.error());
  OxrExtensions offered;
  for (const auto& p : *props) {
    offered.enable(std::string(p.extensionName, strnlen(p.extensionName, sizeof p.extensionName)));
  }
  return offered;
}

std::string version_text(XrVersion v) {
  return fmt::format("{}.{}.{}", XR_VERSION_MAJOR(v), XR_VERSION_MINOR(v), XR_VERSION_PATCH(v));
}

void copy_name(char* out, std::size_t size, const std::string& name) {
  std::memset(out, 0, size);
  std::memcpy(out, name.data(), std::min(name.size(), size - 1));
}

}  // namespace

tl::expected<XrInit, OxrError> init_xr(const OxrInstanceSettings& settings,
                                       const OxrManualGraphicsConfig* manual,
                                       engine::render::GpuSettings base) {
  // Opened for this start: a start that ends before its instance closes it again.
  auto loader = OxrLoader::open();
  if (!loader) return tl::unexpected(loader.error());
  auto offered = offered_extensions(**loader);
  if (!offered) return tl::unexpected(offered.error());
  for (const auto& name : settings.requested.missing_from(*offered)) {
    std::string reason;
    switch (extension_name_fault(name, &reason)) {
      case NameFault::InteriorNul:
        log()->error("failed to convert openxr ext name to CStr: {}", reason);
        continue;
      case NameFault::InvalidUtf8:
        log()->error("openxr ext name is not valid utf8: {}", reason);
        continue;
      case NameFault::None:
        break;
    }
    log()->warn(
        "Extension \"{}\" not available in the current OpenXR runtime. Disabling extension.", name);
  }
  OxrExtensions backend;
  backend.enable(XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME);
  if (!backend.is_subset_of(*offered)) return tl::unexpected(no_available_backend());
  if (settings.backend_preference && settings.backend_preference->empty()) {
    return tl::unexpected(no_available_backend());
  }
  const OxrExtensions enabled = settings.requested.intersection(*offered);

  auto again = offered_extensions(**loader);
  if (!again) return tl::unexpected(again.error());
  if (!backend.is_subset_of(*again)) return tl::unexpected(unavailable_backend());
  const auto names = enabled.union_with(backend).names();
  std::vector<const char*> pointers;
  for (const auto& n : names) pointers.push_back(n.c_str());
  XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
  const AppInfo& app_info = settings.app_info;
  copy_name(info.applicationInfo.applicationName, XR_MAX_APPLICATION_NAME_SIZE, app_info.name);
  copy_name(info.applicationInfo.engineName, XR_MAX_ENGINE_NAME_SIZE, app_info.name);
  info.applicationInfo.applicationVersion = app_info.packed();
  info.applicationInfo.engineVersion = app_info.packed();
  info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 34);
  info.enabledExtensionCount = static_cast<std::uint32_t>(pointers.size());
  info.enabledExtensionNames = pointers.data();
  auto handle = std::make_shared<InstanceHandle>();
  handle->loader = *loader;
  handle->app_info = app_info;
  if (const XrResult r = (*loader)->create_instance(&info, &handle->instance); XR_FAILED(r)) {
    handle->instance = XR_NULL_HANDLE;
    return tl::unexpected(openxr_error(r));
  }
  handle->fns = OxrFunctions::load((*loader)->get_instance_proc_addr, handle->instance, true,
                                   enabled.contains(XR_KHR_VULKAN_ENABLE_EXTENSION_NAME));
  XrInit out;
  out.instance.handle = handle;
  const auto& fns = handle->fns;

  XrInstanceProperties props{XR_TYPE_INSTANCE_PROPERTIES};
  if (const XrResult r = fns.xrGetInstanceProperties(handle->instance, &props); XR_FAILED(r)) {
    return tl::unexpected(openxr_error(r));
  }
  log()->info("Loaded OpenXR runtime: {} {}", props.runtimeName,
              version_text(props.runtimeVersion));
  XrSystemGetInfo system_info{XR_TYPE_SYSTEM_GET_INFO};
  system_info.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  if (const XrResult r = fns.xrGetSystem(handle->instance, &system_info, &out.system.id);
      XR_FAILED(r)) {
    return tl::unexpected(openxr_error(r));
  }
  XrSystemProperties system_props{XR_TYPE_SYSTEM_PROPERTIES};
  if (const XrResult r = fns.xrGetSystemProperties(handle->instance, out.system.id, &system_props);
      XR_FAILED(r)) {
    return tl::unexpected(openxr_error(r));
  }
  const std::string system_name(system_props.systemName,
                                strnlen(system_props.systemName, sizeof system_props.systemName));
  log()->info("Using system: {}", system_name.empty() ? "<unnamed>" : system_name);

  auto graphics =
      init_vulkan_graphics(app_info, out.instance, out.system.id, manual, std::move(base));
  if (!graphics) return tl::unexpected(graphics.error());
  out.graphics = std::move(*graphics);
  out.enabled.extensions = enabled;
  return out;
}

tl::expected<SessionChoices, OxrError> choose_session_parameters(const OxrInstance& instance,
                                                                 XrSystemId system,
                                                                 const OxrSessionConfig& config,
                                                                 XrSession session) {
  const auto& fns = instance.fns();
  const XrInstance xr = instance.raw();
  constexpr auto stereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  auto configurations = enumerate<XrViewConfigurationType>(
      XR_VIEW_CONFIGURATION_TYPE_MAX_ENUM, [&](std::uint32_t cap, std::uint32_t* n, auto* out) {
        return fns.xrEnumerateViewConfigurations(xr, system, cap, n, out);
      });
  if (!configurations) return tl::unexpected(configurations.error());
  if (std::find(configurations->begin(), configurations->end(), stereo) == configurations->end()) {
    return tl::unexpected(no_available_view_configuration());
  }
  auto views = enumerate<XrViewConfigurationView>(
      {XR_TYPE_VIEW_CONFIGURATION_VIEW}, [&](std::uint32_t cap, std::uint32_t* n, auto* out) {
        return fns.xrEnumerateViewConfigurationViews(xr, system, stereo, cap, n, out);
      });
  if (!views) return tl::unexpected(views.error());
  if (views->empty() || views->size() > kMaxViews) {
    return tl::unexpected(no_available_view_configuration());
  }

  SessionChoices out;
  if (!config.resolutions) {
    out.width = views->front().recommendedImageRectWidth;
    out.height = views->front().recommendedImageRectHeight;
  } else {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> chosen;
    // The last matching entry wins, in both passes.
    for (const auto& r : *config.resolutions) {
      for (const auto& v : *views) {
        if (v.recommendedImageRectWidth == r.first && v.recommendedImageRectHeight == r.second) {
          chosen = r;
        }
      }
    }
    if (!chosen) {
      for (const auto& r : *config.resolutions) {
        for (const auto& v : *views) {
          if (v.maxImageRectWidth >= r.first && v.maxImageRectHeight >= r.second) chosen = r;
        }
      }
    }
    if (!chosen) return tl::unexpected(no_available_view_configuration());
    out.width = chosen->first;
    out.height = chosen->second;
  }

  auto formats = enumerate<std::int64_t>(0, [&](std::uint32_t cap, std::uint32_t* n, auto* out) {
    return fns.xrEnumerateSwapchainFormats(session, cap, n, out);
  });
  if (!formats) return tl::unexpected(formats.error());
  std::vector<VkFormat> known;
  for (const auto f : *formats) {
    if (texture_format_name(static_cast<VkFormat>(f))) known.push_back(static_cast<VkFormat>(f));
  }
  if (!config.formats) {
    if (known.empty()) return tl::unexpected(no_available_format());
    out.format = known.front();
  } else {
    std::optional<VkFormat> chosen;
    for (const auto f : *config.formats) {  // the last offered entry wins
      if (std::find(known.begin(), known.end(), f) != known.end()) chosen = f;
    }
    if (!chosen) return tl::unexpected(no_available_format());
    out.format = *chosen;
  }

  auto modes = enumerate<XrEnvironmentBlendMode>(
      XR_ENVIRONMENT_BLEND_MODE_MAX_ENUM, [&](std::uint32_t cap, std::uint32_t* n, auto* out) {
        return fns.xrEnumerateEnvironmentBlendModes(xr, system, stereo, cap, n, out);
      });
  if (!modes) return tl::unexpected(modes.error());
  out.blend_modes.available = *modes;
  const auto preferred =
      std::find_if(config.blend_mode_preference.begin(), config.blend_mode_preference.end(),
                   [&](XrEnvironmentBlendMode m) {
                     return std::find(modes->begin(), modes->end(), m) != modes->end();
                   });
  if (preferred == config.blend_mode_preference.end()) {
    return tl::unexpected(no_available_blend_mode());
  }
  out.blend_modes.current = *preferred;
  return out;
}

// ---- run conditions ----

bool openxr_session_available(World& world) {
  return world.has_resource<OxrInstance>() && xr_layer::session_available(world);
}

bool openxr_session_running(World& world) {
  return xr_layer::session_running(world) && world.has_resource<OxrSession>();
}

bool should_run_frame_loop(World& world) {
  const auto* started = world.get_resource<OxrSessionStarted>();
  const auto* state = world.get_resource<XrState>();
  return started && started->started && state && state->tag != XrState::Tag::Stopping;
}

std::string session_state_name(XrSessionState state) {
  switch (state) {
    case XR_SESSION_STATE_UNKNOWN:
      return "UNKNOWN";
    case XR_SESSION_STATE_IDLE:
      return "IDLE";
    case XR_SESSION_STATE_READY:
      return "READY";
    case XR_SESSION_STATE_SYNCHRONIZED:
      return "SYNCHRONIZED";
    case XR_SESSION_STATE_VISIBLE:
      return "VISIBLE";
    case XR_SESSION_STATE_FOCUSED:
      return "FOCUSED";
    case XR_SESSION_STATE_STOPPING:
      return "STOPPING";
    case XR_SESSION_STATE_LOSS_PENDING:
      return "LOSS_PENDING";
    case XR_SESSION_STATE_EXITING:
      return "EXITING";
    default:
      return std::to_string(static_cast<int>(state));
  }
}

std::optional<XrState> map_session_state(XrSessionState state) {
  switch (state) {
    case XR_SESSION_STATE_IDLE:
      return XrState::idle();
    case XR_SESSION_STATE_READY:
      return XrState::ready();
    case XR_SESSION_STATE_SYNCHRONIZED:
    case XR_SESSION_STATE_VISIBLE:
    case XR_SESSION_STATE_FOCUSED:
      return XrState::running();
    case XR_SESSION_STATE_STOPPING:
      return XrState::stopping();
    case XR_SESSION_STATE_LOSS_PENDING:
      return XrState::exiting(true);
    case XR_SESSION_STATE_EXITING:
      return XrState::exiting(false);
    default:
      return std::nullopt;
  }
}

}  // namespace openxr_layer
