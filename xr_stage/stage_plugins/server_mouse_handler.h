#pragma once
// ServerMouseHandler: the server mode that turns the head rotation into mouse motion. Not wired
// yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class ServerMouseHandler : public engine::app::Plugin {
 public:
  ServerMouseHandler(float sensitivity_, bool invert_, bool use_hid_driver_)
      : sensitivity(sensitivity_), invert(invert_), use_hid_driver(use_hid_driver_) {}
  void build(engine::app::App&) override {}

  float sensitivity = 2000.0f;
  bool invert = false;
  bool use_hid_driver = false;
};

}  // namespace xr_stage::stage_plugins
