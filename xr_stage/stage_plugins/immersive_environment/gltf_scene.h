#pragma once
// glTF scenes (".gltf" with its files, or ".glb"): the first scene read into plain meshes,
// materials, textures and a node tree, every file reference confined to the asset's folder and
// every size bounded. Triangles only; other primitives are skipped.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/transform/transform.h"
#include "xr_stage/stage_plugins/immersive_environment/load_error.h"

namespace xr_stage::stage_plugins::immersive_environment {

struct SceneMaterial {
  engine::render::Color base_color = engine::render::Color::white();
  std::optional<std::size_t> texture;  // into GltfScene::textures
  engine::render::AlphaMode alpha_mode = engine::render::AlphaMode::Opaque;
  float alpha_cutoff = 0.5f;
  bool double_sided = false;
  bool unlit = false;
};

struct ScenePrimitive {
  engine::mesh::Mesh mesh;
  std::optional<std::size_t> material;  // into GltfScene::materials; none: plain white
};

struct SceneNode {
  engine::transform::Transform transform;
  std::vector<std::size_t> primitives;  // into GltfScene::primitives
  std::vector<std::size_t> children;    // into GltfScene::nodes
};

struct GltfScene {
  std::vector<engine::render::Image> textures;
  std::vector<SceneMaterial> materials;
  std::vector<ScenePrimitive> primitives;
  std::vector<SceneNode> nodes;
  std::vector<std::size_t> roots;  // the scene's top nodes
};

/// Reads the first scene of the file; images, buffers and textures only from inside the file's
/// folder.
LoadResult<GltfScene> load_gltf_scene(const std::filesystem::path& path,
                                      const LoadLimits& limits = {});

}  // namespace xr_stage::stage_plugins::immersive_environment
