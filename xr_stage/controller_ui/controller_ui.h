#pragma once
// ControllerUiPlugin: the in-renderer settings window "AR Space Controls". Not drawn yet.

#include "engine/app/app.h"
#include "xr_stage/controller_ui/key_capture.h"

namespace xr_stage::controller_ui {

class ControllerUiPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override { add_key_capture_system(app); }
};

}  // namespace xr_stage::controller_ui
