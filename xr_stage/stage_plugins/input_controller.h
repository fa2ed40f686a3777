#pragma once
// InputControllerPlugin: keyboard and mouse control of the AR-space camera. The movement itself
// is not wired yet; the marker already goes on the camera it will move.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

/// Marks the entity the keyboard and mouse controller moves (the AR-space camera).
struct InputControllableEntity {};

class InputControllerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
