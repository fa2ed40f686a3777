// The passthrough plugin's systems.

#include "xr_stage/stage_plugins/passthrough/passthrough.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/frame_demand.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/ar_space_args.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/stage_plugins/passthrough/hand_scene.h"
#include "xr_stage/stage_plugins/passthrough/landmark_ray.h"
#include "xr_stage/stage_plugins/passthrough/log.h"
#include "xr_stage/stage_plugins/setup/setup.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using engine::ecs::Entity;
using engine::ecs::World;
using engine::render::Image;
using engine::render::StandardMaterial;
using engine::render::Visibility;
using engine::transform::Transform;
using AppSettings = persistent_store::Persistent<data::AppSettings>;
using HandSettings = persistent_store::Persistent<data::HandTrackingSettings>;

constexpr std::uint32_t kWarnEveryFrames = 300;

// The detector's settings as the threads take them: max_detections 0 counts as 1.
hd::DetectorConfig detector_config(const data::HandTrackingSettings& s) {
  return {s.detector_conf, static_cast<std::size_t>(std::max<std::uint64_t>(s.max_detections, 1)),
          s.min_landmark_score, s.brightness_scale, s.brightness_bias};
}

const data::AppSettings* app_settings(World& world) {
  const auto* s = world.get_resource<AppSettings>();
  return s ? &s->get() : nullptr;
}

bool showing_picture(World& world) {
  const auto* args = world.get_resource<data::RiRididArgs>();
  const auto* settings = app_settings(world);
  return args && args->passthrough_mode && settings && settings->passthrough_enabled;
}

DetectorBuilder detector_builder(World& world) {
  const auto* source = world.get_resource<HandDetectorSource>();
  return source ? source->build : built_in_detector_builder();
}

std::vector<Entity> backgrounds(World& world) {
  std::vector<Entity> found;
  for (auto [e, marker] : world.query<const PassthroughBackground>()) found.push_back(e);
  return found;
}

}  // namespace

engine::mesh::Mesh passthrough_plane_mesh() {
  engine::mesh::Mesh mesh;
  mesh.positions = {
      {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
  mesh.normals.assign(4, {0.0f, 0.0f, 1.0f});
  mesh.uvs = {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  mesh.indices = {0, 1, 2, 0, 2, 3};
  return mesh;
}

void setup_passthrough(World& world) {
  const auto* args = world.get_resource<data::RiRididArgs>();
  if (!args) return;
  const auto cli_index = args->passthrough_camera_id;
  const bool hand_tracking = args->hand_tracking;

  std::optional<std::string> uid;
  std::optional<std::uint32_t> stored_index;
  if (auto* settings = world.get_resource_mut<AppSettings>()) {
    if (!settings->get().passthrough_camera_uid && settings->get().passthrough_camera_id) {
      // A failed save is reported by the store; the index is cleared in memory all the same.
      (void)settings->update([](data::AppSettings& s) { s.passthrough_camera_id.reset(); });
      log()->info(
          "Cleared legacy passthrough_camera_id; defaulting to USB/external when available");
    }
    uid = settings->get().passthrough_camera_uid;
    stored_index = settings->get().passthrough_camera_id;
  }
  const auto index = cli_index ? cli_index : stored_index;

  PassthroughHandTrackingChannels channels;
  const auto* hand_settings = world.get_resource<HandSettings>();
  const data::HandTrackingSettings tuning =
      hand_settings ? hand_settings->get() : data::HandTrackingSettings{};
  channels.enabled->store(tuning.enabled);
  channels.config->lock([&](hd::DetectorConfig& c) { c = detector_config(tuning); });
  channels.detector_ready->store(!hand_tracking);
  channels.wake = engine::app::frame_notifier(world);

  auto camera =
      start_passthrough_camera(uid, index, channels, hand_tracking, detector_builder(world));
  if (!camera) {
    log()->error("Failed to create passthrough camera");
    return;
  }
  world.insert_resource(std::move(channels));
  auto* images = world.get_resource_mut<engine::assets::Assets<Image>>();
  if (!images) return;  // the camera handle goes out of scope here and stops the camera
  auto image = images->add(Image::filled(kDefaultPictureWidth, kDefaultPictureHeight,
                                         engine::render::Color{0, 0, 0, 0}));
  world.insert_resource(PassthroughImageState{std::move(image), std::nullopt});
  world.insert_resource(PassthroughCameraState{uid, std::move(*camera)});
}

void refresh_passthrough_camera(World& world) {
  auto* state = world.get_resource<PassthroughCameraState>();
  const auto* settings = app_settings(world);
  if (!state || !settings) return;
  const auto& wanted = settings->passthrough_camera_uid;
  if (wanted == state->camera_uid) return;
  const auto* channels = world.get_resource<PassthroughHandTrackingChannels>();
  if (!channels) return;
  const auto* args = world.get_resource<data::RiRididArgs>();
  auto camera = start_passthrough_camera(wanted, std::nullopt, *channels,
                                         args && args->hand_tracking, detector_builder(world));
  if (!camera) {
    log()->warn("Failed to switch passthrough camera");
    return;
  }
  auto& changed = world.resource_mut<PassthroughCameraState>();
  stop_passthrough_camera(changed.camera);
  changed.camera = std::move(*camera);
  changed.camera_uid = wanted;
}

void update_passthrough_texture(World& world) {
  struct Local {
    std::uint32_t frames_without_picture = 0;
    bool material_refreshed = false;
  };
  if (!showing_picture(world)) return;
  const auto* image_state = world.get_resource<PassthroughImageState>();
  const auto* camera = world.get_resource<PassthroughCameraState>();
  if (!image_state || !camera) return;
  auto& local = world.local<Local>();

  std::optional<PassthroughRgbaFrame> picture;
  camera->camera.latest_image->lock([&](std::optional<PassthroughRgbaFrame>& slot) {
    picture = std::exchange(slot, std::nullopt);
  });
  if (!picture) {
    ++local.frames_without_picture;  // unsigned: wraps at the limit
    if (local.frames_without_picture % kWarnEveryFrames == 0) {
      log()->warn("Passthrough has not produced frames yet");
    }
    return;
  }
  local.frames_without_picture = 0;
  auto* images = world.get_resource_mut<engine::assets::Assets<Image>>();
  auto* image = images ? images->get_mut(image_state->image.id()) : nullptr;
  if (!image) return;
  const bool resized = image->width != picture->width || image->height != picture->height;
  image->width = picture->width;
  image->height = picture->height;
  image->data = std::move(picture->rgba);
  if (!local.material_refreshed || resized) {
    if (image_state->material) {
      if (auto* materials = world.get_resource_mut<engine::assets::Assets<StandardMaterial>>()) {
        (void)materials->get_mut(image_state->material->id());
      }
    }
    local.material_refreshed = true;
  }
}

void sync_passthrough_visibility(World& world) {
  const Visibility target = showing_picture(world) ? Visibility::Visible : Visibility::Hidden;
  for (const Entity e : backgrounds(world)) {
    const auto* current = world.get<Visibility>(e);
    if (current && *current == target) continue;
    if (current) {
      *world.get_mut<Visibility>(e) = target;
    } else {
      world.insert(e, target);
    }
  }
}

void spawn_passthrough_background(World& world) {
  if (!backgrounds(world).empty()) return;
  auto* image_state = world.get_resource_mut<PassthroughImageState>();
  const auto* app_state = world.get_resource<data::AppState>();
  if (!image_state || !app_state || !app_state->camera_entity) return;
  const auto* args = world.get_resource<data::RiRididArgs>();
  if (!args || (!args->passthrough_mode && !args->hand_tracking)) return;
  auto& materials = world.init_resource<engine::assets::Assets<StandardMaterial>>();
  auto& meshes = world.init_resource<engine::assets::Assets<engine::mesh::Mesh>>();
  const Entity camera = *app_state->camera_entity;
  const auto at = Transform::from_xyz(0.0f, 0.0f, -kBackgroundDistance);
  const char* label = nullptr;
  Entity plane;
  if (args->passthrough_mode) {
    StandardMaterial material;
    material.base_color = engine::render::Color::white();
    material.base_color_texture = image_state->image;
    material.unlit = true;
    material.double_sided = true;
    auto handle = materials.add(std::move(material));
    image_state->material = handle;
    plane = world.commands()
                .spawn(engine::mesh::Mesh3d{meshes.add(passthrough_plane_mesh())},
                       engine::render::MeshMaterial3d<StandardMaterial>{std::move(handle)}, at,
                       PassthroughBackground{})
                .id();
    label = "passthrough background";
  } else {
    StandardMaterial material;
    material.base_color = engine::render::Color{0.0f, 0.0f, 0.0f, 0.0f};
    material.alpha_mode = engine::render::AlphaMode::Blend;
    material.unlit = true;
    material.double_sided = true;
    plane = world.commands()
                .spawn(engine::mesh::Mesh3d{meshes.add(passthrough_plane_mesh())},
                       engine::render::MeshMaterial3d<StandardMaterial>{materials.add(material)},
                       at, Visibility::Hidden, PassthroughBackground{})
                .id();
    label = "hand-tracking projection plane";
  }
  world.commands().entity(plane).set_parent(camera);
  log()->info("Spawned {} on camera {}", label, camera);
}

void update_passthrough_background_transform(World& world) {
  const auto planes = backgrounds(world);
  if (planes.size() != 1) return;
  const auto* settings = app_settings(world);
  if (!settings) return;
  const auto* app_state = world.get_resource<data::AppState>();
  const float fov = camera_vertical_fov(world, app_state ? app_state->camera_entity : std::nullopt,
                                        settings->camera_fov_angle);
  std::uint32_t w = kDefaultPictureWidth;
  std::uint32_t h = kDefaultPictureHeight;
  const auto* args = world.get_resource<data::RiRididArgs>();
  if (args && args->passthrough_mode) {
    const auto* image_state = world.get_resource<PassthroughImageState>();
    const auto* images = world.get_resource<engine::assets::Assets<Image>>();
    const auto* image = image_state && images ? images->get(image_state->image.id()) : nullptr;
    if (!image) return;
    w = std::max<std::uint32_t>(image->width, 1);
    h = std::max<std::uint32_t>(image->height, 1);
  } else if (const auto* channels = world.get_resource<PassthroughHandTrackingChannels>()) {
    channels->results->lock([&](const HandDetections& r) {
      if (r.frame_width != 0 && r.frame_height != 0) {
        w = r.frame_width;
        h = r.frame_height;
      }
    });
  }
  const float height = background_height(settings->passthrough_fov_angle, fov);
  const float width = (static_cast<float>(w) / static_cast<float>(h)) * height;
  auto* transform = world.get_mut<Transform>(planes.front());
  if (!transform) return;
  transform->translation = {0.0f, 0.0f, -kBackgroundDistance};
  transform->scale = {width, height, 1.0f};
}

namespace {

// Whether the AR space shows: the renderer's loading screen is gone (at once without one).
bool ar_space_shown(World& world) {
  const auto* pipelines = world.get_resource<setup::PipelinesReady>();
  if (!pipelines) return true;
  return pipelines->ready && world.query<const setup::LoadingScreen>().empty();
}

// Update: a camera that did not open is said in the AR space once, not only in the log, so that
// an empty background or hands that never show have a reason the user sees. The notice waits for
// the loading screen, which would hide it.
void report_camera_failure(World& world) {
  if (!ar_space_shown(world)) return;
  const auto* state = world.get_resource<PassthroughCameraState>();
  if (!state || !state->camera.open_failed || !state->camera.open_failed->exchange(false)) return;
  world.commands().trigger(data::ShowPopupTrigger{camera_failure_notice(state->camera.selector),
                                                  data::PopupKind::Error});
}

}  // namespace

void PassthroughPlugin::build(engine::app::App& app) {
  using namespace engine::app;
  app.add_systems(Startup, system(setup_passthrough).named("setup_passthrough"));
  app.add_systems(Update,
                  system(spawn_passthrough_background).named("spawn_passthrough_background"),
                  system(sync_passthrough_visibility).named("sync_passthrough_visibility"),
                  system(refresh_passthrough_camera).named("refresh_passthrough_camera"),
                  system(update_passthrough_texture).named("update_passthrough_texture"),
                  system(update_passthrough_background_transform)
                      .named("update_passthrough_background_transform"),
                  system(report_camera_failure).named("report_camera_failure"));
}

}  // namespace xr_stage::stage_plugins::passthrough
