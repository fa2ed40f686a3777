#pragma once
// RecenterPlugin: brings one panel back in front of the user. Each request moves the camera 5
// units in front of the next panel's visible face, in a cycle over the monitor and window panels
// and then the web panels, and turns it to that panel; Digit1 to Digit9 choose a panel. Head
// tracking is anchored anew, so that the head's pose from then on looks at the panel.

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_stage::stage_plugins::recenter {

class RecenterPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// PostUpdate: carries out this frame's recenter requests (the Recenter hotkey and binding,
/// ForceRecenterEvent, the digit keys).
void recenter_screen(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::recenter
