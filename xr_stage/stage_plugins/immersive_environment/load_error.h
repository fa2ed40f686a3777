#pragma once
// What loading an environment file can fail with, and the bounds every loader keeps: these files
// come from downloads and imported archives, so nothing in them sizes an allocation unchecked.

#include <cstdint>
#include <string>

#include <tl/expected.hpp>

namespace xr_stage::stage_plugins::immersive_environment {

struct LoadError {
  enum class Kind {
    Unreadable,     // missing, not a regular file, or an I/O error
    Malformed,      // the decoder refused the content
    TooLarge,       // over one of the LoadLimits
    OutsideFolder,  // a file reference that leaves the asset's folder
  };
  Kind kind;
  std::string text;
};

template <class T>
using LoadResult = tl::expected<T, LoadError>;

struct LoadLimits {
  /// Any one file read (the image, the glTF file, a buffer, a texture).
  std::uint64_t max_file_bytes = std::uint64_t{1} << 30;
  /// All files of one glTF scene together.
  std::uint64_t max_scene_bytes = std::uint64_t{2} << 30;
  /// Pixels of an environment image (an 8k equirectangular image fits).
  std::uint64_t max_environment_pixels = std::uint64_t{8192} * 4096;
  /// Pixels of one texture of a scene.
  std::uint64_t max_texture_pixels = std::uint64_t{4096} * 4096;
  /// Vertices and indices of all meshes of a scene together.
  std::uint64_t max_vertices = std::uint64_t{1} << 24;
  std::uint64_t max_indices = std::uint64_t{3} << 24;
  /// Nodes of the scene that are spawned, and the textures decoded.
  std::uint32_t max_nodes = 65536;
  std::uint32_t max_textures = 256;
};

inline LoadError load_error(LoadError::Kind kind, std::string text) {
  return LoadError{kind, std::move(text)};
}

}  // namespace xr_stage::stage_plugins::immersive_environment
