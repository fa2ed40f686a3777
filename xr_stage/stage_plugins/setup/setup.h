#pragma once
// SetupPlugin: turns the empty AR-space app into a usable space. It waits for the system's
// monitors, chooses the one the AR space runs on, configures the window there, spawns the 3D
// camera, the loading screen and the recenter hint, places the immersive assets, opens the first
// virtual screens, switches the window to borderless full screen once the pipelines are
// compiled, keeps the cursor icon and the recenter hint up to date and turns closing the window
// into an exit. With an OpenXR runtime there is no window, camera or overlay.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/app/app.h"
#include "engine/window/window.h"
#include "xr_stage/stage_plugins/immersive_environment/immersive_environment.h"

namespace xr_stage::stage_plugins::setup {

/// The monitor the window is to go borderless full screen on; taken when it does.
struct DesiredMonitor {
  std::optional<engine::window::MonitorSelection> monitor;
};

/// No render pipeline waits to be compiled.
struct PipelinesReady {
  bool ready = false;
};

/// On the primary window: the monitor it was configured for.
struct MonitorRef {
  engine::ecs::Entity monitor = engine::ecs::Entity::placeholder();
};

/// The "Loading..." screen node.
struct LoadingScreen {};
/// The recenter-hint node.
struct RecenterOverlay {};

// The immersive assets' components live with their loaders.
using immersive_environment::ImmersiveAssetSource;
using immersive_environment::SceneComponent;

/// How long the monitor choice keeps trying: it gives up once it has failed `attempts` times
/// and at least `time` has passed since its first failure. Both must run out, so a slow
/// monitor enumeration right after start (a hot-plug, a virtual display just added) is waited
/// for however fast the frames run.
struct MonitorChoiceLimits {
  std::uint32_t attempts = 50;
  std::chrono::milliseconds time = std::chrono::seconds(5);
};

class SetupPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Whether the AR space is driven through an OpenXR runtime: the device the assembly settled on
/// (ArSpaceDevice) when it is there, else the start record's device or the "--ar-device-type"
/// text "openxr" (any letter case).
bool is_openxr_mode(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::setup
