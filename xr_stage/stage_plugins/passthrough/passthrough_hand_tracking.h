#pragma once
// PassthroughHandTrackingPlugin: the engine side of camera hand tracking. Each frame it pushes the
// hand-tracking settings to the threads, passes the newest detections through the stabiliser
// into PassthroughHandTrackingResource, shows "Loading hand tracking…" while the detector is
// being built, and draws the tracked hands as a skeleton of lines and small spheres.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "engine/render/color.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_shared.h"

namespace xr_stage::stage_plugins::passthrough {

/// Marks the loading message's root entity.
struct HandTrackingLoadingOverlay {};

inline constexpr std::string_view kLoadingText = "Loading hand tracking\u2026";

/// The landmark pairs drawn as bones.
inline constexpr std::array<std::pair<std::size_t, std::size_t>, 23> HAND_BONES{{
    {0, 1},  {1, 2},   {2, 3},   {3, 4},   {0, 5},  {5, 6},   {6, 7},   {7, 8},
    {0, 9},  {9, 10},  {10, 11}, {11, 12}, {0, 13}, {13, 14}, {14, 15}, {15, 16},
    {0, 17}, {17, 18}, {18, 19}, {19, 20}, {5, 9},  {9, 13},  {13, 17},
}};

/// The colour a hand is drawn in, by its handedness.
engine::render::Color hand_color(const std::optional<hd::Handedness>& handedness);

/// How far from the camera the hands are drawn: just in front of the nearest panel farther than
/// 0.75, within [0.75, 2.92]. `panel_distances` are from the camera to each panel.
float hand_drawing_distance(std::span<const float> panel_distances);

class PassthroughHandTrackingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Runs while the persisted hand-tracking settings have `enabled`.
bool hand_tracking_runtime_enabled(engine::ecs::World& world);

void sync_hand_tracking_settings(engine::ecs::World& world);
void sync_hand_tracking_results(engine::ecs::World& world);
void manage_hand_tracking_loading_overlay(engine::ecs::World& world);
void draw_hand_gizmos(engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::passthrough
