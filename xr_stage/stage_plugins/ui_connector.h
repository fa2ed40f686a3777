#pragma once
// UiConnectorPlugin: the link to the UI over its socket (ServerMessage in, ClientMessage out,
// queued while disconnected). It acts only when the RiRididArgs resource says "connect-ui", so
// that resource is inserted before the app runs. The link itself is not wired yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class UiConnectorPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
