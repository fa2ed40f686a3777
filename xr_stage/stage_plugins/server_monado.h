#pragma once
// ServerMonado: the server mode that sends Monado remote pose packets to host and port. Not wired yet.

#include "engine/app/app.h"
#include "xr_stage/data/ar_space_args.h"

namespace xr_stage::stage_plugins {

class ServerMonado : public engine::app::Plugin {
 public:
  explicit ServerMonado(data::NetworkConfig config) : network_config(std::move(config)) {}
  void build(engine::app::App&) override {}

  data::NetworkConfig network_config;
};

}  // namespace xr_stage::stage_plugins
