#pragma once
// ResourceRegisterPlugin: puts the renderer's shared state into the world while the app is
// built, before any other own plugin: the live resources several plugins share, the five
// settings files and the saved display setups as file-backed resources, and the message types
// the plugins exchange.

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

/// The first own plugin of both run modes; it needs no window, assets or rendering.
class ResourceRegisterPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins
