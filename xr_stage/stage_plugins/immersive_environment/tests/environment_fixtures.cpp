#include "xr_stage/stage_plugins/immersive_environment/tests/environment_fixtures.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

#include <ImfRgbaFile.h>
#include <fmt/format.h>
#include <stb_image_write.h>

namespace xr_stage::stage_plugins::immersive_environment::testing {
namespace {

void put_floats(std::vector<std::uint8_t>& out, std::initializer_list<float> values) {
  for (float v : values) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
  }
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

glm::vec3 direction_colour(glm::vec3 d) {
  const glm::vec3 a = glm::abs(d);
  if (a.x >= a.y && a.x >= a.z) return d.x > 0 ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  if (a.y >= a.z) return d.y > 0 ? glm::vec3(1, 1, 0) : glm::vec3(0, 1, 1);
  return d.z > 0 ? glm::vec3(1, 0, 1) : glm::vec3(0, 0, 1);
}

std::vector<float> direction_panorama(int width, int height) {
  std::vector<float> rgb(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = (x + 0.5f) / width;
      const float v = (y + 0.5f) / height;
      const float phi = (u - 0.5f) * 2.0f * std::numbers::pi_v<float>;
      const float theta = v * std::numbers::pi_v<float>;
      const glm::vec3 d(std::sin(phi) * std::sin(theta), std::cos(theta),
                        -std::cos(phi) * std::sin(theta));
      const glm::vec3 c = direction_colour(d);
      float* px = rgb.data() + (std::size_t(y) * width + x) * 3;
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  }
  return rgb;
}

bool write_exr(const std::filesystem::path& path, int width, int height,
               const std::vector<float>& rgb) {
  try {
    std::vector<Imf::Rgba> pixels(std::size_t(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = Imf::Rgba(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 1.0f);
    }
    Imf::RgbaOutputFile file(path.c_str(), width, height, Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels.data(), 1, std::size_t(width));
    file.writePixels(height);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool write_hdr(const std::filesystem::path& path, int width, int height,
               const std::vector<float>& rgb) {
  return stbi_write_hdr(path.c_str(), width, height, 3, rgb.data()) != 0;
}

GltfRoom gltf_room(const std::string& buffer_uri) {
  struct Wall {
    glm::vec3 normal, u, v;
  };
  const Wall walls[] = {
      {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  GltfRoom room;
  std::vector<std::uint8_t> positions;
  std::vector<std::uint8_t> colours;
  for (const auto& w : walls) {
    const glm::vec3 centre = w.normal * 0.5f;
    const glm::vec3 corners[] = {
        centre - 0.5f * w.u - 0.5f * w.v, centre + 0.5f * w.u - 0.5f * w.v,
        centre + 0.5f * w.u + 0.5f * w.v, centre - 0.5f * w.u - 0.5f * w.v,
        centre + 0.5f * w.u + 0.5f * w.v, centre - 0.5f * w.u + 0.5f * w.v};
    const glm::vec3 c = direction_colour(w.normal);
    for (const auto& p : corners) {
      put_floats(positions, {p.x, p.y, p.z});
      put_floats(colours, {c.r, c.g, c.b});
    }
  }
  room.bin = positions;
  room.bin.insert(room.bin.end(), colours.begin(), colours.end());
  const std::size_t vertices = 36;
  const std::string uri = buffer_uri.empty() ? "" : fmt::format(R"("uri": "{}", )", buffer_uri);
  room.json = fmt::format(
      R"({{"asset": {{"version": "2.0"}}, "scene": 0, "scenes": [{{"nodes": [0]}}],
  "nodes": [{{"mesh": 0}}],
  "extensionsUsed": ["KHR_materials_unlit"],
  "materials": [{{"doubleSided": true, "extensions": {{"KHR_materials_unlit": {{}}}}}}],
  "meshes": [{{"primitives": [{{"attributes": {{"POSITION": 0, "COLOR_0": 1}}, "material": 0}}]}}],
  "buffers": [{{{}"byteLength": {}}}],
  "bufferViews": [{{"buffer": 0, "byteOffset": 0, "byteLength": {}}},
                  {{"buffer": 0, "byteOffset": {}, "byteLength": {}}}],
  "accessors": [{{"bufferView": 0, "componentType": 5126, "count": {}, "type": "VEC3",
                  "min": [-0.5, -0.5, -0.5], "max": [0.5, 0.5, 0.5]}},
                {{"bufferView": 1, "componentType": 5126, "count": {}, "type": "VEC3"}}]}})",
      uri, room.bin.size(), positions.size(), positions.size(), colours.size(), vertices, vertices);
  return room;
}

std::vector<std::uint8_t> glb_of(const GltfRoom& room) {
  std::string json = room.json;
  while (json.size() % 4) json.push_back(' ');
  std::vector<std::uint8_t> bin = room.bin;
  while (bin.size() % 4) bin.push_back(0);
  std::vector<std::uint8_t> out;
  put_u32(out, 0x46546C67);  // "glTF"
  put_u32(out, 2);
  put_u32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put_u32(out, static_cast<std::uint32_t>(json.size()));
  put_u32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  put_u32(out, static_cast<std::uint32_t>(bin.size()));
  put_u32(out, 0x004E4942);  // "BIN"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

}  // namespace xr_stage::stage_plugins::immersive_environment::testing
