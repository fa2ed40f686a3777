#pragma once
// ControllerUiPlugin: the in-renderer settings window "AR Space Controls". Not drawn yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class ControllerUiPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
