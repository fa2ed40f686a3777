#pragma once
// CliCommandHandlerPlugin: commands typed on standard input in the server mode, as CliCommand messages. The listener is not started yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class CliCommandHandlerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
