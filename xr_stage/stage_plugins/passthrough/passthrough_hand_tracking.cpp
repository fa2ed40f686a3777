// The hand-tracking systems: settings to the threads, results through the stabiliser, the
// loading message and the hand overlay.

#include "xr_stage/stage_plugins/passthrough/passthrough_hand_tracking.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/gizmos.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/data/hand_tracking_settings.h"
#include "xr_stage/stage_plugins/passthrough/hand_scene.h"
#include "xr_stage/stage_plugins/passthrough/hand_tracking_stabilizer.h"
#include "xr_stage/stage_plugins/passthrough/landmark_ray.h"

namespace xr_stage::stage_plugins::passthrough {
namespace {

using engine::ecs::Entity;
using engine::ecs::World;
using HandSettings = persistent_store::Persistent<data::HandTrackingSettings>;
using AppSettings = persistent_store::Persistent<data::AppSettings>;

constexpr float kNearestDrawing = 0.75f;
constexpr float kFarthestPanel = 3.0f;
constexpr float kInFrontOfPanel = 0.08f;
constexpr float kSphereScale = 0.035f;
constexpr std::uint32_t kSphereResolution = 32;

const data::HandTrackingSettings* hand_settings(World& world) {
  const auto* s = world.get_resource<HandSettings>();
  return s ? &s->get() : nullptr;
}

void spawn_loading_overlay(World& world) {
  using namespace engine::ui;
  Node root;
  root.position_type = PositionType::Absolute;
  root.left = Val::px(24.0f);
  root.bottom = Val::px(24.0f);
  Node shadow;
  shadow.position_type = PositionType::Absolute;
  shadow.left = Val::px(2.0f);
  shadow.top = Val::px(2.0f);
  Node label;
  label.position_type = PositionType::Relative;
  world.commands()
      .spawn(root, HandTrackingLoadingOverlay{})
      .with_child(shadow, Text{.text = std::string(kLoadingText),
                               .font_size = 28.0f,
                               .color = engine::render::Color::rgba(0.0f, 0.0f, 0.0f, 0.75f)})
      .with_child(label, Text{.text = std::string(kLoadingText),
                              .font_size = 28.0f,
                              .color = engine::render::Color::white()});
}

}  // namespace

engine::render::Color hand_color(const std::optional<hd::Handedness>& handedness) {
  if (!handedness) return engine::render::Color::rgba(0.9f, 0.9f, 0.2f);
  return *handedness == hd::Handedness::Left ? engine::render::Color::rgba(0.2f, 0.9f, 1.0f)
                                             : engine::render::Color::rgba(0.2f, 1.0f, 0.4f);
}

float hand_drawing_distance(std::span<const float> panel_distances) {
  float d = kFarthestPanel;
  for (const float p : panel_distances) {
    if (std::isfinite(p) && p > kNearestDrawing) d = std::min(d, p);
  }
  return std::max(d - kInFrontOfPanel, kNearestDrawing);
}

bool hand_tracking_runtime_enabled(World& world) {
  const auto* s = hand_settings(world);
  return s && s->enabled;
}

void sync_hand_tracking_settings(World& world) {
  const auto* channels = world.get_resource<PassthroughHandTrackingChannels>();
  const auto* s = hand_settings(world);
  if (!channels || !s) return;
  channels->enabled->store(s->enabled);
  channels->config->lock([&](hd::DetectorConfig& c) {
    c.detector_conf = s->detector_conf;
    c.max_detections = static_cast<std::size_t>(std::max<std::uint64_t>(s->max_detections, 1));
    c.min_landmark_score = s->min_landmark_score;
    c.brightness_scale = s->brightness_scale;
    c.brightness_bias = s->brightness_bias;
  });
}

void sync_hand_tracking_results(World& world) {
  const auto* channels = world.get_resource<PassthroughHandTrackingChannels>();
  if (!channels) return;
  if (!hand_tracking_runtime_enabled(world)) {
    world.resource_mut<PassthroughHandTrackingResource>() = {};
    return;
  }
  const auto now = static_cast<float>(world.resource<engine::time::Time>().elapsed_secs());
  auto& stabilizer = world.resource_mut<HandTrackingStabilizer>();
  std::optional<PassthroughHandTrackingResource> stabilized;
  // The lock is held for the whole call, so the detection thread cannot replace the result.
  channels->results->lock([&](const HandDetections& detections) {
    stabilized = stabilizer.stabilize(detections, now);
  });
  if (stabilized) world.resource_mut<PassthroughHandTrackingResource>() = std::move(*stabilized);
}

void manage_hand_tracking_loading_overlay(World& world) {
  const auto* channels = world.get_resource<PassthroughHandTrackingChannels>();
  const bool loading =
      channels && hand_tracking_runtime_enabled(world) && !channels->detector_ready->load();
  std::vector<Entity> overlays;
  for (auto [e, marker] : world.query<const HandTrackingLoadingOverlay>()) overlays.push_back(e);
  if (loading) {
    if (overlays.empty()) spawn_loading_overlay(world);
    return;
  }
  for (const Entity e : overlays) world.commands().entity(e).despawn();
}

void draw_hand_gizmos(World& world) {
  const auto& tracked = world.resource<PassthroughHandTrackingResource>();
  if (tracked.hands.empty()) return;
  const auto camera = main_camera(world);
  if (!camera) return;
  const auto background = background_transform(world);
  if (!background) return;
  const auto* app = world.get_resource<AppSettings>();
  const data::AppSettings settings = app ? app->get() : data::AppSettings{};
  const float fov = camera_vertical_fov(world, camera->entity, settings.camera_fov_angle);
  const glm::vec3 eye = camera->transform.translation();
  std::vector<float> distances;
  for (const auto& panel : collect_panels(world)) {
    distances.push_back(glm::distance(eye, panel.transform.translation()));
  }
  const float reach = hand_drawing_distance(distances);
  const float width = static_cast<float>(std::max<std::uint32_t>(tracked.frame_width, 1));
  const float height = static_cast<float>(std::max<std::uint32_t>(tracked.frame_height, 1));
  auto& gizmos = world.init_resource<engine::render::Gizmos>();

  for (const auto& hand : tracked.hands) {
    const auto color = hand_color(hand.handedness);
    std::array<std::optional<glm::vec3>, 21> points;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto* l = find_landmark(hand, i);
      if (!l) continue;
      glm::vec3 p = landmark_ray(static_cast<float>(l->x), static_cast<float>(l->y), width, height,
                                 eye, *background, settings.passthrough_fov_angle, fov)
                        .point;
      const glm::vec3 along = p - eye;
      const float length = glm::length(along);
      if (length * length > 1e-8f && std::isfinite(length)) p = eye + along / length * reach;
      points[i] = p;
    }
    for (const auto& [a, b] : HAND_BONES) {
      if (points[a] && points[b]) gizmos.line(*points[a], *points[b], color);
    }
    const auto* index_mcp = find_landmark(hand, 5);
    const auto* pinky_mcp = find_landmark(hand, 17);
    float palm = 0.0f;
    if (index_mcp && pinky_mcp) {
      const float dx = static_cast<float>(index_mcp->x) - static_cast<float>(pinky_mcp->x);
      const float dy = static_cast<float>(index_mcp->y) - static_cast<float>(pinky_mcp->y);
      palm = std::sqrt(dx * dx + dy * dy) / width;
    }
    const float k = std::fmax(palm, 0.01f) * kSphereScale;
    for (const auto& p : points) {
      if (!p) continue;
      gizmos.sphere(*p, std::max(glm::distance(*p, eye), 0.1f) * k, color, kSphereResolution);
    }
  }
}

void PassthroughHandTrackingPlugin::build(engine::app::App& app) {
  using namespace engine::app;
  auto& world = app.world();
  if (!world.has_resource<PassthroughHandTrackingResource>()) {
    world.insert_resource(PassthroughHandTrackingResource{});
  }
  if (!world.has_resource<HandTrackingStabilizer>())
    world.insert_resource(HandTrackingStabilizer{});
  app.add_systems(Update, system(sync_hand_tracking_settings).named("sync_hand_tracking_settings"),
                  system(sync_hand_tracking_results)
                      .named("sync_hand_tracking_results")
                      .after("sync_hand_tracking_settings"),
                  system(manage_hand_tracking_loading_overlay)
                      .named("manage_hand_tracking_loading_overlay")
                      .after("sync_hand_tracking_results"),
                  system(draw_hand_gizmos)
                      .named("draw_hand_gizmos")
                      .after("manage_hand_tracking_loading_overlay")
                      .run_if(hand_tracking_runtime_enabled));
}

}  // namespace xr_stage::stage_plugins::passthrough
