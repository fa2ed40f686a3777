#pragma once
// GpuPanelMaterialPlugin: the material of captured panels. No panel is captured yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class GpuPanelMaterialPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
