#pragma once
// Images as assets: pixels in CPU memory that the render layer uploads (again each time the
// asset is modified, through the frame's staging memory, without waiting for the GPU; only the
// changed areas when the writer names them), and camera targets that live only on the GPU and
// can be read back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <tl/expected.hpp>

#include "engine/render/color.h"
#include "engine/render/error.h"

namespace engine::render {

/// Pixel layout, 8 bits per channel, stored as displayed (no sRGB conversion).
enum class ImageFormat { Rgba8, Bgra8, R8 };

std::uint32_t bytes_per_pixel(ImageFormat format);

/// How an image is sampled.
struct ImageSampler {
  enum class Filter { Linear, Nearest };
  enum class Address { ClampToEdge, Repeat };
  Filter filter = Filter::Linear;
  Address address = Address::ClampToEdge;
  friend bool operator==(const ImageSampler&, const ImageSampler&) = default;
};

/// A rectangle of an image's pixels.
struct ImageArea {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ImageArea&, const ImageArea&) = default;
};

/// One 2D image. `data` holds the rows top to bottom, tightly packed; it may stay empty for an
/// image that only the GPU fills (a camera target).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageFormat format = ImageFormat::Rgba8;
  std::vector<std::uint8_t> data;
  ImageSampler sampler;
  /// Whether cameras may render into it.
  bool render_target = false;
  /// A writer that changed only parts of `data` raises `revision` by one and names the parts in
  /// `changed`; a GPU copy of the revision before then takes only those. Any other modification
  /// (or an empty `changed`) sends the whole image, so every writer of such an image raises it.
  std::uint64_t revision = 0;
  std::vector<ImageArea> changed;

  /// Largest side the render layer accepts.
  static constexpr std::uint32_t max_side = 16384;

  /// An image of one colour.
  static Image filled(std::uint32_t width, std::uint32_t height, Color color,
                      ImageFormat format = ImageFormat::Rgba8);
  /// A camera target of this size, cleared by the first camera that draws into it.
  static Image target(std::uint32_t width, std::uint32_t height);

  std::size_t byte_size() const { return std::size_t{width} * height * bytes_per_pixel(format); }
  /// Refuses a zero or oversized side and data of the wrong length.
  tl::expected<void, RenderError> validate() const;
};

/// Pixels read back from the GPU: rows top to bottom, tightly packed.
struct ImageData {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageFormat format = ImageFormat::Rgba8;
  std::vector<std::uint8_t> data;

  /// The pixel at (x, y) as RGBA bytes (R8 repeats its value, alpha 255).
  std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const;
};

}  // namespace engine::render
