#include "engine/render/image.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace engine::render {
namespace {

std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;  // NaN too
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

std::uint32_t bytes_per_pixel(ImageFormat format) { return format == ImageFormat::R8 ? 1 : 4; }

Image Image::filled(std::uint32_t width, std::uint32_t height, Color color, ImageFormat format) {
  Image img;
  img.width = width;
  img.height = height;
  img.format = format;
  std::array<std::uint8_t, 4> px{to_byte(color.r), to_byte(color.g), to_byte(color.b),
                                 to_byte(color.a)};
  if (format == ImageFormat::Bgra8) std::swap(px[0], px[2]);
  const std::uint32_t bpp = bytes_per_pixel(format);
  img.data.resize(img.byte_size());
  for (std::size_t i = 0; i < img.data.size(); i += bpp) {
    std::copy_n(px.begin(), bpp, img.data.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return img;
}

Image Image::target(std::uint32_t width, std::uint32_t height) {
  Image img;
  img.width = width;
  img.height = height;
  img.render_target = true;
  return img;
}

tl::expected<void, RenderError> Image::validate() const {
  if (width == 0 || height == 0 || width > max_side || height > max_side) {
    return tl::unexpected(
        RenderError{RenderError::Kind::BadAsset,
                    fmt::format("image size {}x{} is outside 1..{}", width, height, max_side)});
  }
  if (!data.empty() && data.size() != byte_size()) {
    return tl::unexpected(RenderError{RenderError::Kind::BadAsset,
                                      fmt::format("image {}x{} holds {} bytes, not {}", width,
                                                  height, data.size(), byte_size())});
  }
  if (render_target && format == ImageFormat::R8) {
    return tl::unexpected(
        RenderError{RenderError::Kind::BadAsset, "a camera target must have four channels"});
  }
  return {};
}

std::array<std::uint8_t, 4> ImageData::pixel(std::uint32_t x, std::uint32_t y) const {
  const std::uint32_t bpp = bytes_per_pixel(format);
  const std::size_t at = (std::size_t{y} * width + x) * bpp;
  if (x >= width || y >= height || at + bpp > data.size()) return {0, 0, 0, 0};
  if (format == ImageFormat::R8) return {data[at], data[at], data[at], 255};
  if (format == ImageFormat::Bgra8) return {data[at + 2], data[at + 1], data[at], data[at + 3]};
  return {data[at], data[at + 1], data[at + 2], data[at + 3]};
}

}  // namespace engine::render
