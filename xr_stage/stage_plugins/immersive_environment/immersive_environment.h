#pragma once
// Immersive assets around the AR space: an environment image (".exr" or ".hdr", any letter
// case) on a sphere around the user, or a glTF scene. Each asset's entity carries its name and
// its placement from the immersive scene store (stored the first time the name is seen), so
// the settings window can move, turn and scale it; what its file shows hangs below it.

#include <string>

#include "engine/app/app.h"
#include "engine/ecs/world.h"
#include "shared/common_kox/data/immersive_asset.h"
#include "xr_stage/stage_plugins/immersive_environment/load_error.h"

namespace xr_stage::stage_plugins::immersive_environment {

/// On every entity made for an immersive asset: the asset's name, the key of its placement in
/// the immersive scene store.
struct SceneComponent {
  std::string name;
};

/// The file behind an immersive asset's entity.
struct ImmersiveAssetSource {
  std::string path;
  bool environment_image = false;
};

/// Registers the asset stores and the environment sphere's material.
class ImmersiveEnvironmentPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Spawns (through the world's commands) the entity of one asset with its placement and starts
/// reading its file in the background; a later update hangs what it shows below the entity. A
/// file that cannot be loaded leaves the entity empty, with the error logged.
engine::ecs::Entity spawn_immersive_asset(engine::ecs::World& world,
                                          const common_kox::data::ImmersiveAsset& asset,
                                          const LoadLimits& limits = {});

/// Whether a file spawned for is still being read.
bool immersive_assets_loading(const engine::ecs::World& world);

}  // namespace xr_stage::stage_plugins::immersive_environment
