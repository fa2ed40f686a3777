#pragma once
// HotkeyPlugin: the global hotkeys and the HotKeyEvent actions. Not wired yet.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class HotkeyPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
};

}  // namespace xr_stage::stage_plugins
