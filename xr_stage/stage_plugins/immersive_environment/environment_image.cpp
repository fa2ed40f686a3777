#include "xr_stage/stage_plugins/immersive_environment/environment_image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <ImfArray.h>
#include <ImfRgbaFile.h>
#include <fmt/format.h>
#include <stb_image.h>

namespace xr_stage::stage_plugins::immersive_environment {
namespace {

using Kind = LoadError::Kind;

std::string lower_extension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::uint8_t to_display_byte(float linear) {
  if (!(linear > 0.0f)) return 0;  // also NaN
  if (linear >= 1.0f) return 255;
  const float encoded =
      linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0f, 1.0f) * 255.0f));
}

LoadResult<void> check_size(std::int64_t width, std::int64_t height, const LoadLimits& limits,
                            const std::filesystem::path& path) {
  if (width <= 0 || height <= 0) {
    return tl::unexpected(
        load_error(Kind::Malformed, fmt::format("{} has no pixels", path.string())));
  }
  if (width > engine::render::Image::max_side || height > engine::render::Image::max_side ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
          limits.max_environment_pixels) {
    return tl::unexpected(load_error(
        Kind::TooLarge, fmt::format("{} is {} x {} pixels, more than an environment may have",
                                    path.string(), width, height)));
  }
  return {};
}

LoadResult<engine::render::Image> load_exr(const std::filesystem::path& path,
                                           const LoadLimits& limits) {
  try {
    Imf::RgbaInputFile file(path.c_str());
    const Imath::Box2i window = file.dataWindow();
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
    if (auto ok = check_size(width, height, limits, path); !ok) return tl::unexpected(ok.error());
    std::vector<Imf::Rgba> rgba(static_cast<std::size_t>(width * height));
    // The frame buffer is addressed in data-window coordinates.
    const std::ptrdiff_t origin = -static_cast<std::ptrdiff_t>(window.min.x) -
                                  static_cast<std::ptrdiff_t>(window.min.y) * width;
    file.setFrameBuffer(rgba.data() + origin, 1, static_cast<std::size_t>(width));
    file.readPixels(window.min.y, window.max.y);
    std::vector<float> floats(rgba.size() * 3);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      floats[i * 3] = rgba[i].r;
      floats[i * 3 + 1] = rgba[i].g;
      floats[i * 3 + 2] = rgba[i].b;
    }
    return hdr_to_display(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                          floats, 3);
  } catch (const std::exception& e) {
    return tl::unexpected(
        load_error(Kind::Malformed, fmt::format("{}: {}", path.string(), e.what())));
  }
}

LoadResult<engine::render::Image> load_radiance(const std::filesystem::path& path,
                                                const LoadLimits& limits) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    return tl::unexpected(
        load_error(Kind::Unreadable, fmt::format("cannot open {}", path.string())));
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  if (!stbi_info_from_file(file.get(), &width, &height, &channels) ||
      !stbi_is_hdr_from_file(file.get())) {
    return tl::unexpected(
        load_error(Kind::Malformed, fmt::format("{} is not a Radiance HDR image", path.string())));
  }
  if (auto ok = check_size(width, height, limits, path); !ok) return tl::unexpected(ok.error());
  std::unique_ptr<float, void (*)(void*)> pixels(
      stbi_loadf_from_file(file.get(), &width, &height, &channels, 3), &stbi_image_free);
  if (!pixels) {
    return tl::unexpected(
        load_error(Kind::Malformed, fmt::format("{}: {}", path.string(), stbi_failure_reason())));
  }
  if (auto ok = check_size(width, height, limits, path); !ok) return tl::unexpected(ok.error());
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  return hdr_to_display(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                        std::span<const float>(pixels.get(), count), 3);
}

}  // namespace

engine::render::Image hdr_to_display(std::uint32_t width, std::uint32_t height,
                                     std::span<const float> pixels, int channels) {
  engine::render::Image image;
  image.width = width;
  image.height = height;
  image.format = engine::render::ImageFormat::Rgba8;
  // Wrapping around keeps the seam behind the viewer free of a clamped column.
  image.sampler.address = engine::render::ImageSampler::Address::Repeat;
  const std::size_t count = std::size_t{width} * height;
  image.data.assign(count * 4, 255);
  const auto step = static_cast<std::size_t>(channels);
  for (std::size_t i = 0; i < count && (i + 1) * step <= pixels.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c)
      image.data[i * 4 + c] = to_display_byte(pixels[i * step + c]);
  }
  return image;
}

LoadResult<engine::render::Image> load_environment_image(const std::filesystem::path& path,
                                                         const LoadLimits& limits) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return tl::unexpected(
        load_error(Kind::Unreadable, fmt::format("{} is not a readable file", path.string())));
  }
  if (const auto size = std::filesystem::file_size(path, ec); ec || size > limits.max_file_bytes) {
    return tl::unexpected(
        load_error(ec ? Kind::Unreadable : Kind::TooLarge,
                   fmt::format("{} is larger than an environment file may be", path.string())));
  }
  const std::string ext = lower_extension(path);
  if (ext == ".exr") return load_exr(path, limits);
  if (ext == ".hdr") return load_radiance(path, limits);
  return tl::unexpected(load_error(
      Kind::Malformed, fmt::format("{} is neither an EXR nor an HDR image", path.string())));
}

}  // namespace xr_stage::stage_plugins::immersive_environment
