#pragma once
// ServerGlassesManager: the server mode's side of the glasses. It hands engine commands to the
// bridge (settings through the apply gate), loads and drops the connected glasses' state, turns
// the bridge's head orientation into the adjusted one the pose outputs send, passes the other
// events on, and forwards every event but the orientation to the UI.

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_stage::ar_server_plugins {

class ServerGlassesManager : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::ar_server_plugins
