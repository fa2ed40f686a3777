#pragma once
// WebWindowManagerPlugin: web-app panels in the browser engine. The panels arrive with the browser
// engine; their root component is here already, so that monitor panels can make room for them.

#include <string>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/world.h"
#include "engine/mesh/mesh.h"
#include "xr_stage/data/app_settings.h"

namespace xr_stage::stage_plugins::web_window_manager {

/// The root of one web-app window: its app, page, parts and size. The window faces the camera
/// with its local +z (no half turn, unlike monitor panels).
struct WebWindowRoot {
  data::WebAppDefinition app;
  std::string current_url;
  std::string current_title;
  engine::assets::Handle<engine::mesh::Mesh> surface_mesh;
  engine::assets::Handle<engine::mesh::Mesh> border_mesh;
  engine::assets::Handle<engine::mesh::Mesh> bar_mesh;
  engine::ecs::Entity surface = engine::ecs::Entity::placeholder();
  engine::ecs::Entity border = engine::ecs::Entity::placeholder();
  engine::ecs::Entity chrome_bar = engine::ecs::Entity::placeholder();
  /// World units.
  float width = 0.0f;
  float height = 0.0f;
  /// The fraction of a half circle the width is bent through, 0 to 1.
  float curvature = 0.0f;
};

/// Makes the window's surface, title-bar and border meshes again from its size and curvature;
/// a handle that names no loaded mesh is skipped.
void rebuild_web_window_meshes(engine::ecs::World& world, const WebWindowRoot& root);

/// For now only the web panels' material: the windows themselves come with the browser engine.
class WebWindowManagerPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::stage_plugins::web_window_manager
