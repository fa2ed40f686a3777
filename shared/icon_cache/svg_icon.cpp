#include "shared/icon_cache/icon_cache.h"

#include <algorithm>
#include <memory>

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace icon_cache {
namespace {

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Cairo's pixels are premultiplied and in the machine's word order (B, G, R, A on little-endian
// machines); the cache keeps straight R, G, B, A.
std::vector<std::uint8_t> straight_rgba(cairo_surface_t* surface, std::uint32_t side) {
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint32_t pixel = row[x];
      const std::uint32_t alpha = pixel >> 24;
      std::uint8_t* out = &rgba[(std::size_t{y} * side + x) * 4];
      for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t value = (pixel >> (16 - 8 * channel)) & 0xFF;
        out[channel] =
            alpha == 0
                ? 0
                : std::uint8_t(std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
      }
      out[3] = std::uint8_t(alpha);
    }
  }
  return rgba;
}

}  // namespace

std::optional<Pixels> rasterize_svg(std::span<const unsigned char> bytes, std::uint32_t side) {
  if (bytes.empty() || side == 0 || side > 1024) return std::nullopt;
  GError* error = nullptr;
  // Read from memory with no base file: the document cannot pull in other files.
  std::unique_ptr<RsvgHandle, GObjectRelease> handle(
      rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error));
  if (!handle) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(side), int(side)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
  // The whole document fitted into the square, its proportions kept.
  const RsvgRectangle viewport{0, 0, double(side), double(side)};
  const bool drawn = rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error);
  if (!drawn) {
    if (error) g_error_free(error);
    return std::nullopt;
  }
  cairo_surface_flush(surface.get());
  return Pixels{side, side, straight_rgba(surface.get(), side)};
}

}  // namespace icon_cache
