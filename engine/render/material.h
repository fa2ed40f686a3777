#pragma once
// Materials: how a mesh is shaded. A material type M is an asset that names its shaders and
// describes each instance (a uniform block at set 1 binding 0, textures at bindings 1..N):
//
//   struct PanelMaterial {
//     static ShaderRef shader();                     // embedded SPIR-V
//     static constexpr std::uint32_t texture_count = 1;
//     MaterialData describe() const;
//   };
//   app.add_plugins(MaterialPlugin<PanelMaterial>{});
//   commands.spawn(Mesh3d{mesh}, MeshMaterial3d<PanelMaterial>{handle}, Transform{});
//
// Shaders follow engine/render/shaders/view.glsl (camera in set 0, model matrix as a push
// constant); an empty vertex shader means the engine's mesh.vert.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>

#include "engine/app/app.h"
#include "engine/assets/assets.h"
#include "engine/mesh/mesh_plugin.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/visibility.h"
#include "engine/transform/transform.h"

namespace engine::render {

/// How a material's alpha is used: ignored, a cut-off, or blending over what is behind.
enum class AlphaMode { Opaque, Mask, Blend };

/// A material type's shaders (SPIR-V that outlives the app, e.g. from orvel_embed_shaders).
struct ShaderRef {
  std::span<const std::uint32_t> vertex;  // empty: the engine's mesh vertex shader
  std::span<const std::uint32_t> fragment;
};

/// One material instance as the render layer needs it.
struct MaterialData {
  std::vector<std::byte> uniform;                // std140 layout
  std::vector<assets::AssetId<Image>> textures;  // missing ones sample white
  AlphaMode alpha_mode = AlphaMode::Opaque;
  bool double_sided = false;
  bool depth_test = true;
  bool depth_write = true;

  friend bool operator==(const MaterialData&, const MaterialData&) = default;

  template <class Block>
  void set_uniform(const Block& block) {
    static_assert(std::is_trivially_copyable_v<Block>);
    uniform.resize(sizeof(Block));
    std::memcpy(uniform.data(), &block, sizeof(Block));
  }
};

/// What a material type must offer.
template <class M>
concept Material = requires(const M& m) {
  { M::shader() } -> std::same_as<ShaderRef>;
  { M::texture_count } -> std::convertible_to<std::uint32_t>;
  { m.describe() } -> std::same_as<MaterialData>;
};

/// The material of a mesh entity.
template <class M>
struct MeshMaterial3d {
  assets::Handle<M> handle;
};

/// The engine's standard material: a colour times an optional texture and the vertex colours;
/// lit by a light at the camera unless `unlit`.
struct StandardMaterial {
  Color base_color = Color::white();
  assets::Handle<Image> base_color_texture;
  AlphaMode alpha_mode = AlphaMode::Opaque;
  float alpha_cutoff = 0.5f;
  bool unlit = false;
  bool double_sided = false;

  static ShaderRef shader();
  static constexpr std::uint32_t texture_count = 1;
  MaterialData describe() const;
};

/// One mesh to draw this frame, gathered from the world.
struct DrawRequest {
  ecs::Entity entity;
  assets::AssetId<mesh::Mesh> mesh;
  glm::mat4 model{1.0f};
  MaterialData material;
  std::size_t material_type = 0;  // index into MaterialRegistry::types
  friend bool operator==(const DrawRequest&, const DrawRequest&) = default;
};

/// The material types of an app, each with its shaders and the function that gathers its draws.
struct MaterialRegistry {
  struct Type {
    std::string name;
    ShaderRef shader;
    std::uint32_t texture_count = 0;
    std::function<void(ecs::World&, std::size_t self, std::vector<DrawRequest>&)> collect;
  };
  std::vector<Type> types;
};

/// Registers the material type M (its assets and its draws) once; what MaterialPlugin does.
template <Material M>
void register_material(app::App& app) {
  if (app.world().has_resource<assets::Assets<M>>()) return;
  assets::init_asset<mesh::Mesh>(app);
  assets::init_asset<M>(app);
  auto& registry = app.world().init_resource<MaterialRegistry>();
  registry.types.push_back(MaterialRegistry::Type{
      ecs::type_name<M>(), M::shader(), M::texture_count,
      [](ecs::World& world, std::size_t self, std::vector<DrawRequest>& out) {
        const auto* materials = world.get_resource<assets::Assets<M>>();
        if (!materials) return;
        for (auto [e, m, mat, gt] : world.query<const mesh::Mesh3d, const MeshMaterial3d<M>,
                                                const transform::GlobalTransform>()) {
          const M* material = materials->get(mat.handle);
          if (!material || !m.handle || !is_visible(world, e)) continue;
          out.push_back(DrawRequest{e, m.handle.id(), gt.matrix, material->describe(), self});
        }
      }});
}

/// Registers the material type M.
template <Material M>
class MaterialPlugin : public app::Plugin {
 public:
  void build(app::App& app) override { register_material<M>(app); }
};

}  // namespace engine::render
