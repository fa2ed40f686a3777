#pragma once
// What a person looking at part of an X screen sees, read from its root window. Include it after
// every other header: Xlib's macros would clash with their names.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xr_stage {

/// The `width` x `height` rectangle at (`left`, `top`) as red, green, blue and alpha (255) bytes,
/// row after row; black when the screen cannot be read.
inline std::vector<std::uint8_t> root_rgba(Display* x, int left, int top, int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
  XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return rgba;
  for (int y = 0; y < height; ++y) {
    for (int px = 0; px < width; ++px) {
      const unsigned long c = XGetPixel(image, px, y);
      const auto i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(px)) * 4;
      rgba[i] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
      rgba[i + 1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
      rgba[i + 2] = static_cast<std::uint8_t>(c & 0xFF);
      rgba[i + 3] = 255;
    }
  }
  XDestroyImage(image);
  return rgba;
}

}  // namespace xr_stage
