#include "xr_stage/data/immersive_scene.h"

#include <cctype>
#include <cmath>
#include <string>

#include "xr_stage/data/log.h"

namespace xr_stage::data {
namespace {

using common_kox::data::Placement;

bool is_finite(const Placement& p) {
  const float values[] = {p.translation.x, p.translation.y, p.translation.z, p.rotation.x,
                          p.rotation.y,    p.rotation.z,    p.rotation.w,    p.scale.x,
                          p.scale.y,       p.scale.z};
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

Placement scene_asset_placement() {
  Placement p;
  p.scale = {10.0f, 10.0f, 10.0f};
  return p;
}

Placement environment_image_placement() {
  Placement p;
  p.scale = {-1.0f, 1.0f, 1.0f};
  return p;
}

bool is_environment_image(std::string_view path) {
  // The UI offers both image kinds in any letter case, so the renderer takes them the same way.
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exr" || tail == ".hdr";
}

Placement ImmersiveScenePersistent::transform_or_insert(std::string_view name) {
  return transform_or_insert_with(name, scene_asset_placement());
}

Placement ImmersiveScenePersistent::transform_or_insert_with(std::string_view name,
                                                             const Placement& placement) {
  const auto& scene = persistent.get();
  if (auto it = scene.find(std::string(name)); it != scene.end()) return it->second;
  (void)store_transform(name, placement);
  return placement;
}

persistent_store::Result ImmersiveScenePersistent::store_transform(std::string_view name,
                                                                   const Placement& transform) {
  if (!is_finite(transform)) {
    // Kept out of memory as well as out of the file: a placement that is not a number would
    // make the asset vanish for the rest of the run.
    immersive_scene_log()->warn("refused a placement of {} that is not finite", name);
    return tl::unexpected(
        persistent_store::StoreError{persistent_store::StoreError::Kind::JsonSerialization,
                                     "a number that is not finite cannot be written"});
  }
  return persistent.update(
      [&](SceneMap& scene) { scene.insert_or_assign(std::string(name), transform); });
}

}  // namespace xr_stage::data
