#pragma once
// Meshes as assets: the Mesh3d component names the mesh an entity shows (and that picking hits),
// placed by the entity's GlobalTransform. MeshPlugin registers the Mesh asset type.

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh.h"

namespace engine::mesh {

/// The mesh an entity shows, in the entity's own space.
struct Mesh3d {
  assets::Handle<Mesh> handle;
};

/// Registers Assets<Mesh> with its events; safe to add from several plugins' builds.
class MeshPlugin : public app::Plugin {
 public:
  void build(app::App& app) override { assets::init_asset<Mesh>(app); }
  bool is_unique() const override { return false; }
};

}  // namespace engine::mesh
