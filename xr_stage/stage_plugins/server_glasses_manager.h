#pragma once
// ServerGlassesManager: the server mode's side of the glasses (bridge events, pending setting applies through ArBridge). Not wired yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class ServerGlassesManager : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
