#pragma once
// The root component of a web-app window. Kept with the shared records, so that the plugins that
// look at web windows (the monitor panels' highlight and camera fit) need not depend on the web
// window plugin, which builds on them.

#include <string>

#include "engine/assets/assets.h"
#include "engine/ecs/entity.h"
#include "engine/mesh/mesh.h"
#include "xr_stage/data/app_settings.h"

namespace xr_stage::data {

/// The root of one web-app window: its app, page, parts and size. The window faces the camera
/// with its local +z (no half turn, unlike monitor panels).
struct WebWindowRoot {
  WebAppDefinition app;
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

}  // namespace xr_stage::data
