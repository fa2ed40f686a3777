#pragma once
// PassthroughPlugin: the passthrough camera joined to the 3D scene. At start-up it makes the
// channels the camera threads share with the engine, starts the first camera and creates the
// background image; every frame it follows the camera choice in the settings, moves the newest
// picture into the image, keeps one plane 60 units in front of the 3D camera, shows or hides it
// and sizes it from the fields of view and the picture's aspect ratio. With hand tracking alone
// the plane is transparent and always hidden: the hands are placed on it.

#include <optional>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/ecs/world.h"
#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_camera.h"

namespace xr_stage::stage_plugins::passthrough {

/// The background image and the material of the textured plane (a resource).
struct PassthroughImageState {
  engine::assets::Handle<engine::render::Image> image;
  std::optional<engine::assets::Handle<engine::render::StandardMaterial>> material;
};

/// The size of the background image before the first picture.
inline constexpr std::uint32_t kDefaultPictureWidth = 1920;
inline constexpr std::uint32_t kDefaultPictureHeight = 1080;

class PassthroughPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Start-up: channels, first camera, background image.
void setup_passthrough(engine::ecs::World& world);
/// Spawns the plane on the 3D camera once both exist.
void spawn_passthrough_background(engine::ecs::World& world);
void sync_passthrough_visibility(engine::ecs::World& world);
/// Restarts the camera when the chosen uid changes; the new one starts before the old stops.
void refresh_passthrough_camera(engine::ecs::World& world);
void update_passthrough_texture(engine::ecs::World& world);
void update_passthrough_background_transform(engine::ecs::World& world);

/// The plane: 1 × 1 in its X–Y plane facing +Z, the picture's first row at the top.
engine::mesh::Mesh passthrough_plane_mesh();

}  // namespace xr_stage::stage_plugins::passthrough
