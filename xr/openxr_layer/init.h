#pragma once
// The OpenXR backend of the session vocabulary: OxrInitPlugin creates the instance and the GPU
// device through the runtime, hands the engine's render plugin that device, and carries out the
// session requests (create, begin, end, request exit, destroy) as the runtime's events drive the
// state. On failure the renderer runs on the engine's own device without XR.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "engine/app/app.h"
#include "engine/render/gpu.h"
#include "xr/openxr_layer/error.h"
#include "xr/openxr_layer/graphics/vulkan.h"
#include "xr/openxr_layer/resources.h"
#include "xr/xr_layer/session.h"

namespace openxr_layer {

/// The graphics backends the layer can bind; Vulkan (XR_KHR_vulkan_enable2) is the only one.
enum class GraphicsBackend { Vulkan };

/// What the instance is made with.
struct OxrInstanceSettings {
  OxrExtensions requested;
  AppInfo app_info;
  /// The backends allowed, in order; absent: any the runtime offers.
  std::optional<std::vector<GraphicsBackend>> backend_preference;
};

/// What instance creation gives.
struct XrInit {
  OxrInstance instance;
  OxrSystemId system;
  OxrEnabledExtensions enabled;
  VulkanGraphics graphics;
};

/// Creates the instance, the system and the GPU device (the loader is linked).
tl::expected<XrInit, OxrError> init_xr(const OxrInstanceSettings& settings,
                                       const OxrManualGraphicsConfig* manual,
                                       engine::render::GpuSettings base);

/// The per-session choices.
struct SessionChoices {
  std::uint32_t width = 0, height = 0;
  VkFormat format = VK_FORMAT_UNDEFINED;
  OxrEnvironmentBlendModes blend_modes;
};
tl::expected<SessionChoices, OxrError> choose_session_parameters(const OxrInstance& instance,
                                                                 XrSystemId system,
                                                                 const OxrSessionConfig& config,
                                                                 XrSession session);

/// The OpenXR instance and session lifecycle.
class OxrInitPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
  void finish(engine::app::App& app) override;

  OxrInstanceSettings settings;
  /// The engine's own device choices, kept for the device the runtime names.
  engine::render::GpuSettings gpu_settings;
};

// ---- run conditions ----
bool openxr_session_available(engine::ecs::World& world);
bool openxr_session_running(engine::ecs::World& world);
bool should_run_frame_loop(engine::ecs::World& world);

/// The OpenXR name of a session state without its prefix ("FOCUSED"), or its number.
std::string session_state_name(XrSessionState state);
/// The session state an OpenXR state maps to; none for UNKNOWN and unlisted values.
std::optional<xr_layer::XrState> map_session_state(XrSessionState state);

}  // namespace openxr_layer
