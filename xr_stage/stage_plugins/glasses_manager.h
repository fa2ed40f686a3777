#pragma once
// GlassesManagerPlugin: the renderer's end of the glasses bridge. It forwards fusion commands to
// the bridge (settings through the apply gate), turns orientation updates into camera rotation
// and, with 6DoF, position, republishes the other bridge events, loads the per-glasses state on
// connect, shows calibration progress, and drives the electrochromic film automatically.

#include <chrono>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/time/time.h"
#include "glasses/ar_bridge/native.h"
#include "shared/ar_driver_utils/events.h"
#include "xr_stage/data/glass_setting_apply_gate.h"

namespace xr_stage::stage_plugins {

/// Sends `command` to the glasses bridge with its console line; without a bridge only the line.
void send_fusion_command(ar_bridge::ArBridge* bridge, ar_driver_utils::FusionCommand command);

/// Sends each of `commands` in order, except the glass-setting applies, which wait in `gate`;
/// then the setting that is due at `now`.
void send_fusion_commands(ar_bridge::ArBridge* bridge, data::GlassSettingApplyGate& gate,
                          std::vector<ar_driver_utils::FusionCommand> commands, double now);

/// Schedules run once per fixed step, in this order, within a frame's PreUpdate.
inline constexpr engine::app::ScheduleLabel FixedPreUpdate{"FixedPreUpdate"};
inline constexpr engine::app::ScheduleLabel FixedUpdate{"FixedUpdate"};

/// The fixed-step clock: one step per `period` of frame time; `elapsed_secs` is the time the
/// steps have covered, the clock of the fixed-step systems.
struct FixedStepClock {
  engine::time::Duration period = std::chrono::microseconds(15'625);  // 64 steps a second
  double elapsed_secs = 0.0;
  engine::time::Duration carried{};
};

/// Marker of the on-screen calibration status text.
struct CalibrationProgress {};

/// The fusion commands written since the last fixed step; collected every frame so that none
/// ages out of its message buffer while no step runs.
struct PendingFusionCommands {
  std::vector<ar_driver_utils::FusionCommand> commands;
};

class GlassesManagerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// "Calibrating N%", N being the progress in percent cut to a whole number within 0 to 255.
std::string calibration_status_text(float progress);

}  // namespace xr_stage::stage_plugins
