#pragma once
// PassthroughHandTrackingPlugin: hand detection on the passthrough image. No camera is read yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class PassthroughHandTrackingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
