#include "xr_stage/stage_plugins/immersive_environment/gltf_scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <stb_image.h>
#include <tiny_gltf.h>

#include <glm/gtc/type_ptr.hpp>

#include "xr_stage/stage_plugins/immersive_environment/confined_files.h"
#include "xr_stage/stage_plugins/immersive_environment/gltf_accessors.h"
#include "xr_stage/stage_plugins/immersive_environment/log.h"

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

using Kind = LoadError::Kind;

// The base colour texture's KHR_texture_transform as one matrix on texture coordinates:
// translation × rotation × scale, the order the extension gives.
glm::mat3 texture_transform(const tinygltf::TextureInfo& info) {
  const auto found = info.extensions.find("KHR_texture_transform");
  if (found == info.extensions.end() || !found->second.IsObject()) return glm::mat3(1.0f);
  const tinygltf::Value& t = found->second;
  const auto pair = [&](const char* key, glm::vec2 fallback) {
    const tinygltf::Value& v = t.Get(key);
    if (!v.IsArray() || v.ArrayLen() != 2 || !v.Get(0).IsNumber() || !v.Get(1).IsNumber())
      return fallback;
    return glm::vec2(float(v.Get(0).GetNumberAsDouble()), float(v.Get(1).GetNumberAsDouble()));
  };
  const glm::vec2 offset = pair("offset", {0.0f, 0.0f});
  const glm::vec2 scale = pair("scale", {1.0f, 1.0f});
  const tinygltf::Value& r = t.Get("rotation");
  const float rotation = r.IsNumber() ? float(r.GetNumberAsDouble()) : 0.0f;
  // Columns of glm's matrices.
  const glm::mat3 translate(1, 0, 0, 0, 1, 0, offset.x, offset.y, 1);
  const float c = std::cos(rotation), s = std::sin(rotation);
  const glm::mat3 rotate(c, s, 0, -s, c, 0, 0, 0, 1);
  const glm::mat3 resize(scale.x, 0, 0, 0, scale.y, 0, 0, 0, 1);
  return translate * rotate * resize;
}

struct LoadContext {
  ConfinedFiles files;
  LoadLimits limits;
  std::uint32_t images = 0;
  std::optional<LoadError> failure;  // the first refused read, for a precise error
};

// File callbacks: every read goes through the confined reader, nothing is written, and a path
// is never expanded (no home folder, no variables).
bool file_exists(const std::string& path, void* user) {
  auto* ctx = static_cast<LoadContext*>(user);
  auto real = ctx->files.resolve(path);
  if (!real && real.error().kind == Kind::OutsideFolder && !ctx->failure)
    ctx->failure = real.error();
  return real.has_value();
}
std::string expand_path(const std::string& path, void*) { return path; }
bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                     void* user) {
  auto* ctx = static_cast<LoadContext*>(user);
  auto bytes = ctx->files.read(path);
  if (!bytes) {
    if (err) *err = bytes.error().text;
    if (!ctx->failure) ctx->failure = bytes.error();
    return false;
  }
  *out = std::move(*bytes);
  return true;
}
bool write_whole_file(std::string* err, const std::string&, const std::vector<unsigned char>&,
                      void*) {
  if (err) *err = "scene files are never written";
  return false;
}

// A texture that cannot be decoded or is too large stays empty (drawn white), with a warning;
// the scene still loads.
bool load_image(tinygltf::Image* image, int index, std::string*, std::string* warn, int, int,
                const unsigned char* bytes, int size, void* user) {
  auto* ctx = static_cast<LoadContext*>(user);
  image->width = image->height = 0;
  const auto refuse = [&](std::string_view why) {
    if (warn) *warn += fmt::format("image {} {}\n", index, why);
    return true;
  };
  if (++ctx->images > ctx->limits.max_textures) return refuse("is past the image limit");
  int width = 0;
  int height = 0;
  int channels = 0;
  if (size <= 0 || !stbi_info_from_memory(bytes, size, &width, &height, &channels)) {
    return refuse("cannot be decoded");
  }
  if (width <= 0 || height <= 0 || width > int(engine::render::Image::max_side) ||
      height > int(engine::render::Image::max_side) ||
      std::uint64_t(width) * std::uint64_t(height) > ctx->limits.max_texture_pixels) {
    return refuse("is larger than a texture may be");
  }
  std::unique_ptr<unsigned char, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes, size, &width, &height, &channels, 4), &stbi_image_free);
  if (!pixels) return refuse("cannot be decoded");
  image->width = width;
  image->height = height;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * 4);
  return true;
}

// glTF colours are linear; the render layer takes them as displayed.
float to_display(double linear) {
  const double c = std::clamp(std::isfinite(linear) ? linear : 0.0, 0.0, 1.0);
  return static_cast<float>(c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
}

engine::transform::Transform node_transform(const tinygltf::Node& node) {
  engine::transform::Transform t;
  if (node.matrix.size() == 16) {
    glm::dmat4 m = glm::make_mat4(node.matrix.data());
    t = engine::transform::Transform::from_matrix(glm::mat4(m));
  } else {
    if (node.translation.size() == 3) {
      t.translation = glm::vec3(node.translation[0], node.translation[1], node.translation[2]);
    }
    if (node.rotation.size() == 4) {
      t.rotation = glm::normalize(glm::quat(float(node.rotation[3]), float(node.rotation[0]),
                                            float(node.rotation[1]), float(node.rotation[2])));
    }
    if (node.scale.size() == 3) t.scale = glm::vec3(node.scale[0], node.scale[1], node.scale[2]);
  }
  const auto finite = [](glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  if (!finite(t.translation) || !finite(t.scale) || !std::isfinite(t.rotation.w) ||
      !finite(glm::vec3(t.rotation.x, t.rotation.y, t.rotation.z))) {
    return {};
  }
  return t;
}

class Converter {
 public:
  Converter(const tinygltf::Model& model, const LoadLimits& limits)
      : model_(model), limits_(limits) {}

  LoadResult<GltfScene> run() {
    if (model_.scenes.empty()) {
      return tl::unexpected(load_error(Kind::Malformed, "the file has no scene"));
    }
    std::vector<bool> seen(model_.nodes.size(), false);
    // Breadth first from the first scene's nodes; a node reached twice (or in a cycle) is
    // taken once.
    std::deque<std::pair<int, std::optional<std::size_t>>> queue;
    for (int n : model_.scenes.front().nodes) queue.emplace_back(n, std::nullopt);
    while (!queue.empty()) {
      const auto [index, parent] = queue.front();
      queue.pop_front();
      if (index < 0 || std::size_t(index) >= model_.nodes.size() || seen[std::size_t(index)]) {
        continue;
      }
      seen[std::size_t(index)] = true;
      if (out_.nodes.size() >= limits_.max_nodes) {
        return tl::unexpected(load_error(Kind::TooLarge, "the scene has too many nodes"));
      }
      const auto& node = model_.nodes[std::size_t(index)];
      SceneNode out;
      out.transform = node_transform(node);
      if (node.mesh >= 0) {
        auto primitives = mesh(node.mesh);
        if (!primitives) return tl::unexpected(primitives.error());
        out.primitives = *primitives;
      }
      const std::size_t self = out_.nodes.size();
      out_.nodes.push_back(std::move(out));
      if (parent) {
        out_.nodes[*parent].children.push_back(self);
      } else {
        out_.roots.push_back(self);
      }
      for (int child : node.children) queue.emplace_back(child, self);
    }
    return std::move(out_);
  }

 private:
  // The primitives of a mesh, converted the first time a node names it.
  LoadResult<std::vector<std::size_t>> mesh(int index) {
    if (auto it = meshes_.find(index); it != meshes_.end()) return it->second;
    std::vector<std::size_t> out;
    if (std::size_t(index) < model_.meshes.size()) {
      for (const auto& p : model_.meshes[std::size_t(index)].primitives) {
        auto converted = primitive(p);
        if (!converted) {
          if (converted.error().kind == Kind::TooLarge) return tl::unexpected(converted.error());
          log()->warn("skipped a primitive of mesh {}: {}", index, converted.error().text);
          continue;
        }
        if (!*converted) continue;
        out.push_back(out_.primitives.size());
        out_.primitives.push_back(std::move(**converted));
      }
    }
    meshes_[index] = out;
    return out;
  }

  LoadResult<std::optional<ScenePrimitive>> primitive(const tinygltf::Primitive& p) {
    if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return std::nullopt;
    const auto attribute = [&](const char* name) {
      auto it = p.attributes.find(name);
      return it == p.attributes.end() ? -1 : it->second;
    };
    const int position = attribute("POSITION");
    if (position < 0) return std::nullopt;
    auto positions = read_float_accessor(model_, position, 3, limits_.max_vertices - vertices_);
    if (!positions) return tl::unexpected(positions.error());
    const std::size_t count = positions->size() / 3;
    ScenePrimitive out;
    out.mesh.positions.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      out.mesh.positions[i] = {(*positions)[i * 3], (*positions)[i * 3 + 1],
                               (*positions)[i * 3 + 2]};
    }
    if (const int a = attribute("NORMAL"); a >= 0) {
      if (auto n = read_float_accessor(model_, a, 3, count); n && n->size() == count * 3) {
        out.mesh.normals.resize(count);
        for (std::size_t i = 0; i < count; ++i)
          out.mesh.normals[i] = {(*n)[i * 3], (*n)[i * 3 + 1], (*n)[i * 3 + 2]};
      }
    }
    if (const int a = attribute("TEXCOORD_0"); a >= 0) {
      if (auto uv = read_float_accessor(model_, a, 2, count); uv && uv->size() == count * 2) {
        out.mesh.uvs.resize(count);
        for (std::size_t i = 0; i < count; ++i) out.mesh.uvs[i] = {(*uv)[i * 2], (*uv)[i * 2 + 1]};
      }
    }
    if (const int a = attribute("COLOR_0"); a >= 0) {
      auto rgba = read_float_accessor(model_, a, 4, count);
      const int step = rgba ? 4 : 3;
      if (!rgba) rgba = read_float_accessor(model_, a, 3, count);
      if (rgba && rgba->size() == count * std::size_t(step)) {
        out.mesh.colors.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
          const float* c = rgba->data() + i * step;
          out.mesh.colors[i] = {to_display(c[0]), to_display(c[1]), to_display(c[2]),
                                step == 4 ? c[3] : 1.0f};
        }
      }
    }
    if (p.indices >= 0) {
      auto indices = read_index_accessor(model_, p.indices, limits_.max_indices - indices_);
      if (!indices) return tl::unexpected(indices.error());
      out.mesh.indices = std::move(*indices);
    }
    if (auto valid = out.mesh.validate(); !valid) {
      return tl::unexpected(load_error(Kind::Malformed, valid.error().text));
    }
    if (out.mesh.normals.empty()) out.mesh.compute_normals();
    vertices_ += count;
    indices_ += out.mesh.indices.size();
    if (p.material >= 0 && std::size_t(p.material) < model_.materials.size()) {
      out.material = material(p.material);
      // The transform is the material's, but it moves this primitive's coordinates only.
      const glm::mat3 uv_transform = texture_transform(
          model_.materials[std::size_t(p.material)].pbrMetallicRoughness.baseColorTexture);
      for (auto& uv : out.mesh.uvs) uv = glm::vec2(uv_transform * glm::vec3(uv, 1.0f));
    }
    return out;
  }

  std::size_t material(int index) {
    if (auto it = materials_.find(index); it != materials_.end()) return it->second;
    const auto& m = model_.materials[std::size_t(index)];
    SceneMaterial out;
    const auto& factor = m.pbrMetallicRoughness.baseColorFactor;
    if (factor.size() == 4) {
      out.base_color = {to_display(factor[0]), to_display(factor[1]), to_display(factor[2]),
                        static_cast<float>(std::clamp(factor[3], 0.0, 1.0))};
    }
    if (m.pbrMetallicRoughness.baseColorTexture.index >= 0 &&
        m.pbrMetallicRoughness.baseColorTexture.texCoord == 0) {
      out.texture = texture(m.pbrMetallicRoughness.baseColorTexture.index);
    }
    if (m.alphaMode == "MASK") out.alpha_mode = engine::render::AlphaMode::Mask;
    if (m.alphaMode == "BLEND") out.alpha_mode = engine::render::AlphaMode::Blend;
    out.alpha_cutoff = static_cast<float>(m.alphaCutoff);
    out.double_sided = m.doubleSided;
    out.unlit = m.extensions.count("KHR_materials_unlit") > 0;
    materials_[index] = out_.materials.size();
    out_.materials.push_back(out);
    return materials_[index];
  }

  std::optional<std::size_t> texture(int index) {
    if (auto it = textures_.find(index); it != textures_.end()) return it->second;
    std::optional<std::size_t> slot;
    if (std::size_t(index) < model_.textures.size()) {
      const auto& t = model_.textures[std::size_t(index)];
      if (t.source >= 0 && std::size_t(t.source) < model_.images.size()) {
        const auto& image = model_.images[std::size_t(t.source)];
        const std::size_t bytes =
            std::size_t(std::max(image.width, 0)) * std::size_t(std::max(image.height, 0)) * 4;
        if (bytes > 0 && image.component == 4 && image.bits == 8 && image.image.size() == bytes) {
          engine::render::Image out;
          out.width = std::uint32_t(image.width);
          out.height = std::uint32_t(image.height);
          out.data = image.image;
          if (t.sampler >= 0 && std::size_t(t.sampler) < model_.samplers.size()) {
            const auto& s = model_.samplers[std::size_t(t.sampler)];
            if (s.magFilter == TINYGLTF_TEXTURE_FILTER_NEAREST) {
              out.sampler.filter = engine::render::ImageSampler::Filter::Nearest;
            }
            out.sampler.address = s.wrapS == TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE
                                      ? engine::render::ImageSampler::Address::ClampToEdge
                                      : engine::render::ImageSampler::Address::Repeat;
          } else {
            out.sampler.address = engine::render::ImageSampler::Address::Repeat;
          }
          slot = out_.textures.size();
          out_.textures.push_back(std::move(out));
        }
      }
    }
    textures_[index] = slot;
    return slot;
  }

  const tinygltf::Model& model_;
  LoadLimits limits_;
  GltfScene out_;
  std::uint64_t vertices_ = 0;
  std::uint64_t indices_ = 0;
  std::map<int, std::vector<std::size_t>> meshes_;
  std::map<int, std::size_t> materials_;
  std::map<int, std::optional<std::size_t>> textures_;
};

bool is_binary(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".glb" ||
         (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "glTF"));
}

}  // namespace

LoadResult<GltfScene> load_gltf_scene(const std::filesystem::path& path, const LoadLimits& limits) {
  const auto file = std::filesystem::absolute(path);
  LoadContext ctx{ConfinedFiles(file.parent_path(), limits), limits};
  auto bytes = ctx.files.read(file);
  if (!bytes) return tl::unexpected(bytes.error());

  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks(
      tinygltf::FsCallbacks{&file_exists, &expand_path, &read_whole_file, &write_whole_file, &ctx});
  loader.SetImageLoader(&load_image, &ctx);
  tinygltf::Model model;
  std::string err;
  std::string warn;
  const std::string base = file.parent_path().string();
  const auto size = static_cast<unsigned int>(bytes->size());
  const bool ok =
      is_binary(file, *bytes)
          ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes->data(), size, base)
          : loader.LoadASCIIFromString(&model, &err, &warn,
                                       reinterpret_cast<const char*>(bytes->data()), size, base);
  if (!warn.empty()) log()->warn("{}: {}", path.string(), warn);
  if (!ok) {
    if (ctx.failure) return tl::unexpected(*ctx.failure);
    return tl::unexpected(load_error(Kind::Malformed, fmt::format("{}: {}", path.string(), err)));
  }
  return Converter(model, limits).run();
}

}  // namespace xr_stage::stage_plugins::immersive_environment
