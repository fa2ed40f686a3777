#include "xr_stage/stage_plugins/rendering_window_manager/native_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/core.h>

#include "engine/assets/assets.h"
#include "engine/render/camera.h"
#include "engine/transform/transform.h"
#include "engine/window/events.h"
#include "engine/window/window.h"
#include "shared/common_kox/console.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::With;
using engine::ecs::Without;
using engine::ecs::World;
using engine::render::Camera;
using engine::transform::Transform;

bool has_baseline_panel(World& world) {
  for ([[maybe_unused]] auto [e, b] :
       world.query<const data::NativeViewportBaseline, With<data::VideoRendererInfo>>()) {
    return true;
  }
  return false;
}

// The primary window's physical size, when it has one with both sides above 0.
std::optional<std::pair<std::uint32_t, std::uint32_t>> primary_window_size(World& world) {
  for (auto [e, window] :
       world.query<const engine::window::Window, With<engine::window::PrimaryWindow>>()) {
    const auto w = window.resolution.physical_width();
    const auto h = window.resolution.physical_height();
    if (w == 0 || h == 0) return std::nullopt;
    return std::pair{w, h};
  }
  return std::nullopt;
}

// Fits every panel that has a baseline to a window of `width` × `height` pixels at `fov`
// degrees, and puts a single camera at (0, 0, 5) looking towards -z.
void fit_fixed_display_to_viewport(World& world, float fov, std::uint32_t width,
                                   std::uint32_t height) {
  struct Item {
    Entity entity;
    data::NativeViewportBaseline baseline;
  };
  std::vector<Item> items;
  for (auto [e, b] : world.query<const data::NativeViewportBaseline, With<data::VideoRendererInfo>,
                                 Without<Camera>>()) {
    items.push_back({e, b});
  }
  if (items.empty()) return;
  glm::vec2 lo{3.4028235e38f};
  glm::vec2 hi{-3.4028235e38f};
  for (const auto& [e, b] : items) {
    const glm::vec2 c{b.translation.x, b.translation.y};
    const glm::vec2 half = b.size * 0.5f;
    // fmin/fmax skip NaN, so a broken baseline leaves the box as it was.
    lo = {std::fmin(lo.x, c.x - half.x), std::fmin(lo.y, c.y - half.y)};
    hi = {std::fmax(hi.x, c.x + half.x), std::fmax(hi.y, c.y + half.y)};
  }
  const float aspect = static_cast<float>(width) / std::max(static_cast<float>(height), 1.0f);
  const float v = fov * 0.017453292f * 0.5f;
  const float h = std::atan(std::tan(v) * aspect);
  const float visible_w = std::tan(h) * 10.0f;
  const float visible_h = std::tan(v) * 10.0f;
  const float box_w = std::max(hi.x - lo.x, 0.001f);
  const float box_h = std::max(hi.y - lo.y, 0.001f);
  const float by_w = visible_w * 0.98f / box_w;
  const float by_h = visible_h * 0.98f / box_h;
  const float scale = std::max(std::isnan(by_h) ? by_w : std::min(by_w, by_h), 0.01f);
  common_kox::print_line(
      fmt::format("Fixed display viewport fit: window={}x{}, aspect={:.2f}, "
                  "bbox={:.2f}x{:.2f}, visible={:.2f}x{:.2f}, scale={:.3f}",
                  width, height, aspect, box_w, box_h, visible_w, visible_h, scale));
  const glm::vec2 centre = (lo + hi) * 0.5f;
  for (const auto& [e, b] : items) {
    if (auto* t = world.get_mut<Transform>(e)) {
      t->translation = {(b.translation.x - centre.x) * scale, (b.translation.y - centre.y) * scale,
                        b.translation.z * scale};
    }
    auto* info = world.get_mut<data::VideoRendererInfo>(e);
    info->size = b.size * scale;
    rebuild_panel_mesh(world, *info);
  }
  std::vector<Entity> cameras;
  for (auto [e, t] : world.query<const Transform, With<Camera>>()) cameras.push_back(e);
  if (cameras.size() == 1) {
    *world.get_mut<Transform>(cameras[0]) =
        Transform::from_xyz(0, 0, 5).looking_at({0, 0, -5}, {0, 1, 0});
  }
}

void fit_and_track(World& world, std::pair<std::uint32_t, std::uint32_t> size) {
  fit_fixed_display_to_viewport(world, stored_camera_fov(world), size.first, size.second);
  world.resource_mut<NativeViewportFitTracker>().last_window_size = size;
}

void refit_native_viewport_on_window_change(World& world) {
  if (!has_baseline_panel(world)) return;
  bool resized = false;
  for (const auto& m : world.read_messages<engine::window::WindowResized>()) {
    (void)m;
    resized = true;
  }
  const auto size = primary_window_size(world);
  if (!size) return;
  if (!resized && world.resource<NativeViewportFitTracker>().last_window_size == size) return;
  fit_and_track(world, *size);
}

void observe_fit_displays_to_viewport_trigger(Trigger<data::FitDisplaysToViewportTrigger>,
                                              World& world) {
  if (const auto size = primary_window_size(world)) fit_and_track(world, *size);
}

}  // namespace

void add_fit_observer(engine::app::App& app) {
  app.add_observer(observe_fit_displays_to_viewport_trigger);
}

void add_native_refit(engine::app::App& app, bool native) {
  if (native) app.add_systems(engine::app::Update, refit_native_viewport_on_window_change);
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
