#pragma once
// ServerUdpHandler: the server mode that sends OpenTrack UDP pose packets to host and port. Not wired yet.

#include "engine/app/app.h"
#include "xr_stage/data/ar_space_args.h"

namespace xr_stage::stage_plugins {

class ServerUdpHandler : public engine::app::Plugin {
 public:
  explicit ServerUdpHandler(data::NetworkConfig config) : network_config(std::move(config)) {}
  void build(engine::app::App&) override {}

  data::NetworkConfig network_config;
};

}  // namespace xr_stage::stage_plugins
