#include "xr_stage/stage_plugins/rendering_window_manager/panel_highlight.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "engine/render/camera.h"
#include "engine/render/gizmos.h"
#include "shared/common_kox/numeric.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/web_window_root.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using data::WebWindowRoot;
using engine::ecs::With;
using engine::ecs::World;
using engine::render::Color;
using engine::transform::Transform;

// CSS "green".
constexpr Color kOutline = Color::rgba(0.0f, 128.0f / 255.0f, 0.0f, 1.0f);

// Outlines the grabbed panel on its edges.
void highlight_frame(World& world) {
  const auto* state = world.get_resource<data::AppState>();
  auto* gizmos = world.get_resource_mut<engine::render::Gizmos>();
  if (!state || !state->grabbed_panel || !gizmos) return;
  const auto* transform = world.get<Transform>(*state->grabbed_panel);
  const auto* info = world.get<data::VideoRendererInfo>(*state->grabbed_panel);
  if (!transform || !info) return;
  const auto outline = panel_outline(*transform, *info);
  gizmos->line(outline.top.front(), outline.bottom.front(), kOutline);
  gizmos->line(outline.top.back(), outline.bottom.back(), kOutline);
  for (const auto* edge : {&outline.top, &outline.bottom}) {
    for (std::size_t i = 1; i < edge->size(); ++i)
      gizmos->line((*edge)[i - 1], (*edge)[i], kOutline);
  }
}

// Whether a point lies inside a camera's view cone. The engine keeps no per-entity view
// visibility, so the panel's centre and corners are tested against each 3D camera's frustum.
bool in_view(const Transform& camera, const engine::render::Projection& projection, glm::vec3 p) {
  const auto* perspective = std::get_if<engine::render::PerspectiveProjection>(&projection.kind);
  if (!perspective) return true;
  const glm::vec3 local = glm::inverse(camera.rotation) * (p - camera.translation);
  if (local.z >= -perspective->near) return false;
  const float depth = -local.z;
  const float half_v = std::tan(perspective->fov * 0.5f) * depth;
  const float half_h = half_v * std::max(perspective->aspect_ratio, 0.01f);
  return std::fabs(local.y) <= half_v && std::fabs(local.x) <= half_h;
}

// The centre and the four corners of a web-app window in world space. Its surface faces +z and
// its side edges bend towards +z.
std::array<glm::vec3, 5> web_window_corners(const Transform& t, const WebWindowRoot& web) {
  const float w = web.width;
  const float h = web.height;
  const float c = common_kox::unit_clamp(web.curvature);
  float x = w / 2;
  float z = 0.0f;
  if (c >= 0.001f) {
    const float theta = c * std::numbers::pi_v<float>;
    const float r = w / theta;
    x = r * std::sin(theta / 2);
    z = r * (1.0f - std::cos(theta / 2));
  }
  return {t.translation, t.transform_point({-x, h / 2, z}), t.transform_point({x, h / 2, z}),
          t.transform_point({-x, -h / 2, z}), t.transform_point({x, -h / 2, z})};
}

// Asks for the recenter hint when screens exist but none is in view.
void track_screen_visibility(World& world) {
  std::vector<std::pair<Transform, engine::render::Projection>> cameras;
  for (auto [e, t, p] : world.query<const Transform, const engine::render::Projection,
                                    With<engine::render::Camera3d>>()) {
    cameras.push_back({t, p});
  }
  bool any = false;
  bool seen = false;
  const auto look = [&](std::span<const glm::vec3> points) {
    any = true;
    for (const auto& [ct, cp] : cameras) {
      for (const auto& p : points) seen = seen || in_view(ct, cp, p);
    }
  };
  for (auto [e, t, info] :
       world.query<const Transform, const data::VideoRendererInfo, With<GpuVideoRenderer>>()) {
    const auto outline = panel_outline(t, info);
    const glm::vec3 points[] = {t.translation, outline.top.front(), outline.top.back(),
                                outline.bottom.front(), outline.bottom.back()};
    look(points);
  }
  for (auto [e, t, web] : world.query<const Transform, const WebWindowRoot>()) {
    look(web_window_corners(t, web));
  }
  auto* state = world.get_resource_mut<data::AppState>();
  if (!state) return;
  const auto* settings = world.get_resource<persistent_store::Persistent<data::AppSettings>>();
  const bool allowed =
      settings && settings->is_loaded() && settings->get().should_show_recenter_hint;
  state->screens_in_view = seen;
  state->show_recenter_hint = any && !seen && allowed;
}

}  // namespace

PanelOutline panel_outline(const Transform& transform, const data::VideoRendererInfo& info) {
  const float w = info.size.x;
  const float h = info.size.y;
  const float a = common_kox::unit_clamp(info.curvature) * std::numbers::pi_v<float>;
  // The outline follows the mesh's columns, so its corners lie on the mesh's edges.
  const auto n = static_cast<int>(curved_surface_columns(w, info.curvature, kMonitorPanelSurface));
  PanelOutline out;
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n) - 0.5f;
    float x = t * w;
    float z = 0.0f;
    if (a >= std::numeric_limits<float>::epsilon()) {
      const float r = w / a;
      const float theta = t * a;
      x = std::sin(theta) * r;
      z = -(1.0f - std::cos(theta)) * r;
    }
    out.top.push_back(transform.transform_point({x, h / 2, z}));
    out.bottom.push_back(transform.transform_point({x, -h / 2, z}));
  }
  return out;
}

void add_panel_highlight_systems(engine::app::App& app) {
  app.add_systems(engine::app::Update, highlight_frame);
  app.add_systems(engine::app::Update, track_screen_visibility);
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
