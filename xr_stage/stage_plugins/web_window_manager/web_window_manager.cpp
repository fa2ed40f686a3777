#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"

#include "engine/assets/assets.h"
#include "xr_stage/data/webview_rounded_panel_material.h"
#include "xr_stage/stage_plugins/web_window_manager/web_panel_mesh.h"

namespace xr_stage::stage_plugins::web_window_manager {

void WebWindowManagerPlugin::build(engine::app::App& app) {
  app.add_plugins(data::WebviewRoundedMaterialPlugin{});
}

void rebuild_web_window_meshes(engine::ecs::World& world, const WebWindowRoot& root) {
  auto* meshes = world.get_resource_mut<engine::assets::Assets<engine::mesh::Mesh>>();
  if (!meshes) return;
  // Sizes of the bar and the border follow the window's width, as when it was opened.
  const float unit = root.width / 1.28f;
  const float c = root.curvature;
  if (auto* m = meshes->get_mut(root.surface_mesh))
    *m = curved_panel_mesh(root.width, root.height, c);
  if (auto* m = meshes->get_mut(root.bar_mesh)) *m = curved_pill_mesh(root.width, 0.072f * unit, c);
  if (auto* m = meshes->get_mut(root.border_mesh)) {
    *m = curved_panel_mesh(root.width + 0.006f * unit, root.height + 0.006f * unit, c);
  }
}

}  // namespace xr_stage::stage_plugins::web_window_manager
