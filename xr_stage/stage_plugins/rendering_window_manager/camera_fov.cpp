#include "xr_stage/stage_plugins/rendering_window_manager/camera_fov.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/render/camera.h"
#include "engine/transform/transform.h"
#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/ipc_messages/client_message.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/stage_plugins/rendering_window_manager/log.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_arrangement.h"
#include "xr_stage/stage_plugins/rendering_window_manager/panel_geometry.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"

namespace xr_stage::stage_plugins::rendering_window_manager {
namespace {

// Whether this world has said that the stored field of view cannot be used (a resource).
struct UnusableCameraFovSaid {
  bool said = false;
};

using engine::ecs::Entity;
using engine::ecs::Trigger;
using engine::ecs::With;
using engine::ecs::Without;
using engine::ecs::World;
using engine::render::Camera;
using engine::transform::Transform;

void observe_update_camera_fov_trigger(Trigger<data::UpdateCameraFovTrigger> t, World& world) {
  const float angle = t->fov;
  // A non-finite angle would poison the settings file, 0 collapses every panel for good and
  // 180 or more gives a degenerate projection.
  if (!usable_camera_fov(angle)) {
    log()->warn("camera field of view {} refused: it must lie between {} and {} degrees", angle,
                kMinCameraFov, kMaxCameraFov);
    return;
  }
  auto* settings = world.get_resource_mut<persistent_store::Persistent<data::AppSettings>>();
  const float old = stored_camera_fov(world);
  const float ratio = std::fabs(old) > std::numeric_limits<float>::epsilon() ? angle / old : 1.0f;
  const auto* cli = world.get_resource<common_kox::data::CliArgs>();
  const bool native = cli && cli->use_native_3dof;
  if (settings && settings->is_loaded()) {
    if (auto saved = settings->update([&](data::AppSettings& s) { s.camera_fov_angle = angle; });
        !saved) {
      log()->warn("camera field of view not saved: {}", saved.error().text);
    }
  }

  for (auto [e, projection] :
       world.query<engine::render::Projection, With<engine::render::Camera3d>>()) {
    if (auto* p = std::get_if<engine::render::PerspectiveProjection>(&projection.kind)) {
      p->fov = angle * 0.017453292f;
    }
  }

  std::vector<PanelLayoutItem> items;
  for (auto [e, transform, info] : world.query<const Transform, const data::VideoRendererInfo>()) {
    const auto [w, h] = panel_world_size(info.rendering_window, angle);
    items.push_back({e, transform.rotation, {w, h}, transform.translation});
  }
  // A fitted panel is laid out from its unfitted place: its fitted one would be fitted again.
  for (auto& item : items) {
    if (const auto* baseline = world.get<data::NativeViewportBaseline>(item.entity)) {
      item.translation = baseline->translation;
    }
  }
  if (!items.empty()) {
    const auto translations = repack_panel_rows(items, ratio, native);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Entity e = items[i].entity;
      auto* info = world.get_mut<data::VideoRendererInfo>(e);
      const glm::vec2 size = items[i].size;
      if (std::fabs(info->size.x - size.x) >= std::numeric_limits<float>::epsilon() ||
          std::fabs(info->size.y - size.y) >= std::numeric_limits<float>::epsilon()) {
        info->size = size;
        rebuild_panel_mesh(world, *info);
      }
      if (auto* transform = world.get_mut<Transform>(e)) {
        transform->translation = translations[i];
        transform->rotation = items[i].rotation;
      }
      if (auto* baseline = world.get_mut<data::NativeViewportBaseline>(e)) {
        baseline->size = size;
        baseline->translation = translations[i];
      }
    }
    // The panels now hold unfitted sizes: fit them again in the next frame, not at the next resize.
    if (auto* tracker = world.get_resource_mut<NativeViewportFitTracker>(); tracker && native) {
      tracker->last_window_size.reset();
    }
  }
  send_glasses_settings_changed(world);
}

void observe_zoom_out_camera_trigger(Trigger<data::ZoomOutCameraTrigger>, World& world) {
  common_kox::print_line("Zooming out camera");
  std::vector<Entity> cameras;
  for (auto [e, t] : world.query<const Transform, With<Camera>>()) cameras.push_back(e);
  if (cameras.size() != 1) return;
  glm::vec3 sum{0.0f};
  std::size_t n = 0;
  for (auto [e, t] :
       world.query<const Transform, With<data::VideoRendererInfo>, Without<Camera>>()) {
    sum += t.translation;
    ++n;
  }
  // With no panel there is nothing to frame.
  if (n == 0) return;
  const glm::vec3 mean = sum / static_cast<float>(n);
  world.get_mut<Transform>(cameras[0])->translation = {mean.x, mean.y, mean.z + 8.0f};
}

}  // namespace

bool usable_camera_fov(float degrees) {
  return std::isfinite(degrees) && degrees > kMinCameraFov && degrees < kMaxCameraFov;
}

float stored_camera_fov(World& world) {
  const auto* s = world.get_resource<persistent_store::Persistent<data::AppSettings>>();
  const float fallback = data::AppSettings{}.camera_fov_angle;
  if (!s || !s->is_loaded()) return fallback;
  const float stored = s->get().camera_fov_angle;
  if (usable_camera_fov(stored)) return stored;
  if (!std::exchange(world.init_resource<UnusableCameraFovSaid>().said, true)) {
    log()->warn("the stored camera field of view {} is not usable; {} degrees are used instead",
                stored, fallback);
  }
  return fallback;
}

void send_glasses_settings_changed(World& world) {
  const auto* settings = world.get_resource<persistent_store::Persistent<data::AppSettings>>();
  const auto* glass = world.get_resource<
      persistent_store::Persistent<ar_driver_utils::data::GlassStatePersistent>>();
  if (!settings || !settings->is_loaded() || !glass || !glass->is_loaded()) return;
  ar_driver_utils::GlassesSettingsUpdate update;
  update.camera_fov = settings->get().camera_fov_angle;
  update.glass_state = glass->get();
  world.write_message(
      ipc_messages::ClientMessage{ipc_messages::client_message::GlassesSettingsChanged{update}});
}

void add_zoom_out_observer(engine::app::App& app) {
  app.add_observer(observe_zoom_out_camera_trigger);
}
void add_camera_fov_observer(engine::app::App& app) {
  app.add_observer(observe_update_camera_fov_trigger);
}

}  // namespace xr_stage::stage_plugins::rendering_window_manager
