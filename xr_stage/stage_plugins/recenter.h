#pragma once
// RecenterPlugin: recentering the view on the head's direction. Not wired yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class RecenterPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
