#pragma once
// Where each immersive asset (an environment scene or image around the user) is placed, by the
// asset's name, kept in "immersive_scene". An asset shown for the first time gets a built-in
// placement, which is stored at once, so the file names every asset shown once.

#include <map>
#include <string>
#include <string_view>

#include "shared/common_kox/data/placement.h"
#include "shared/persistent_store/persistent.h"

namespace xr_stage::data {

/// Resource name of the scene store; the file is this name followed by ".json".
inline constexpr std::string_view kImmersiveSceneResourceName = "immersive_scene";

/// Placement per asset name; a name repeated in the file keeps its last placement.
using SceneMap = std::map<std::string, common_kox::data::Placement>;

/// Built-in placement of a glTF scene: identity rotation, at the origin, ten times its size.
common_kox::data::Placement scene_asset_placement();
/// Built-in placement of an environment image: mirrored in x so it is seen from inside.
common_kox::data::Placement environment_image_placement();
/// True when the asset file is an environment image: its path ends in ".exr" or ".hdr", in any
/// letter case. Everything else is a glTF scene.
bool is_environment_image(std::string_view path);

/// The engine resource of the scene store.
struct ImmersiveScenePersistent {
  persistent_store::Persistent<SceneMap> persistent;

  /// The stored placement of `name`; without one, the scene-asset placement is stored and
  /// returned.
  common_kox::data::Placement transform_or_insert(std::string_view name);
  /// The same with `placement` as the one stored when `name` has none.
  common_kox::data::Placement transform_or_insert_with(
      std::string_view name, const common_kox::data::Placement& placement);
  /// Puts the placement of `name` (replacing one) and saves the file. A placement with a
  /// component that is not finite is refused and changes nothing; a failed save is logged by the
  /// resource and keeps the new entry in memory.
  persistent_store::Result store_transform(std::string_view name,
                                           const common_kox::data::Placement& transform);
};

}  // namespace xr_stage::data
