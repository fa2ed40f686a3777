#pragma once
// HandGesturePlugin: hand gestures turned into desktop input. No hands are detected yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class HandGesturePlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
