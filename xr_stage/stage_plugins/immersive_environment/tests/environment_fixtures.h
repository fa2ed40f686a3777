#pragma once
// Environment files made by the tests: equirectangular images whose colour tells the direction
// it is seen in, and small glTF rooms built byte by byte.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace xr_stage::stage_plugins::immersive_environment::testing {

/// The colour of the six view directions: ahead (-z) blue, behind (+z) magenta, right (+x)
/// red, left (-x) green, up (+y) yellow, down (-y) cyan.
glm::vec3 direction_colour(glm::vec3 direction);

/// An equirectangular image of `direction_colour` as the sphere shows it in its built-in
/// placement: RGB floats, rows top to bottom.
std::vector<float> direction_panorama(int width, int height);

bool write_exr(const std::filesystem::path& path, int width, int height,
               const std::vector<float>& rgb);
bool write_hdr(const std::filesystem::path& path, int width, int height,
               const std::vector<float>& rgb);

/// A room: the inside of a unit cube (±0.5), each wall unlit in the `direction_colour` of the
/// direction it lies in, drawn from both sides.
struct GltfRoom {
  std::string json;  // the glTF text; buffer 0 is `bin`
  std::vector<std::uint8_t> bin;
};
GltfRoom gltf_room(const std::string& buffer_uri = "");
/// The room as one binary file.
std::vector<std::uint8_t> glb_of(const GltfRoom& room);

bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
bool write_text(const std::filesystem::path& path, const std::string& text);

}  // namespace xr_stage::stage_plugins::immersive_environment::testing
