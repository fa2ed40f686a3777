#pragma once
// DebugGridPlugin: a floor grid drawn with gizmo lines, to judge distances in the AR space
// ("--show-debug-grid").

#include <cstdint>

#include "engine/app/app.h"
#include "engine/render/color.h"

namespace xr_stage::stage_plugins {

/// One grid on the floor plane below the eye, around the origin.
struct InfiniteGrid {
  std::uint32_t cells = 200;
  float spacing = 1.0f;  // world units
  engine::render::Color color = engine::render::Color::rgba(0.5f, 0.5f, 0.5f, 0.6f);
};

/// Draws every InfiniteGrid each frame.
class DebugGridPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Start-up system: one grid with the default settings.
void show_infinite_grid(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins
