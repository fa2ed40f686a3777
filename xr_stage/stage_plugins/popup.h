#pragma once
// PopupPlugin: queued popups over the AR space. Nothing is queued yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class PopupPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
