#include "shared/icon_cache/icon_cache.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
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
std::vector<std::uint8_t> straight_rgba(const std::uint8_t* data, std::uint32_t side) {
  std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, data + (std::size_t{y} * side + x) * 4, sizeof pixel);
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

// Draws the document in this process; the premultiplied cairo pixels, row after row without
// padding, or none.
std::optional<std::vector<std::uint8_t>> draw_here(std::span<const unsigned char> bytes,
                                                   std::uint32_t side) {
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
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const auto stride = std::size_t(cairo_image_surface_get_stride(surface.get()));
  std::vector<std::uint8_t> rows(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    std::copy_n(data + y * stride, std::size_t{side} * 4, rows.data() + std::size_t{y} * side * 4);
  }
  return rows;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// The child's whole life: draw, hand the pixels over, end without running the parent's exit
// handlers. It goes with its parent, and ends on its own well after any deadline.
[[noreturn]] void draw_in_child(int out, std::span<const unsigned char> bytes, std::uint32_t side,
                                std::chrono::milliseconds deadline) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(deadline).count();
  ::alarm(unsigned(std::clamp<std::int64_t>(seconds, 0, 86400)) + 1);
  const auto rows = draw_here(bytes, side);
  ::_exit(rows && write_all(out, *rows) ? 0 : 1);
}

// Reads `size` bytes from the child, giving up at the deadline or on a stop request.
std::optional<std::vector<std::uint8_t>> read_from_child(int in, std::size_t size,
                                                         std::stop_token stop,
                                                         std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::vector<std::uint8_t> rows(size);
  std::size_t done = 0;
  while (!stop.stop_requested()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Short waits, so that a stop request is seen at once.
    pollfd ready{in, POLLIN, 0};
    const int n = ::poll(&ready, 1, int(std::min<std::int64_t>(left.count(), 50)));
    if (n < 0 && errno != EINTR) return std::nullopt;
    if (n <= 0) continue;
    const auto got = ::read(in, rows.data() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;  // the child failed or died
    done += std::size_t(got);
    if (done == size) return rows;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Pixels> rasterize_svg(std::span<const unsigned char> bytes, std::uint32_t side,
                                    std::stop_token stop, std::chrono::milliseconds deadline) {
  if (bytes.empty() || side == 0 || side > 1024) return std::nullopt;
  // A small document can take minutes to draw (a filter of a huge radius on many shapes), and
  // librsvg cannot be interrupted: the drawing runs in a child that is killed at the deadline.
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    draw_in_child(pipe_ends[1], bytes, side, deadline);
  }
  ::close(pipe_ends[1]);
  if (child < 0) {
    ::close(pipe_ends[0]);
    return std::nullopt;
  }
  auto rows = read_from_child(pipe_ends[0], std::size_t{side} * side * 4, stop, deadline);
  ::close(pipe_ends[0]);
  ::kill(child, SIGKILL);  // done or given up: either way it has nothing more to give
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!rows) return std::nullopt;
  return Pixels{side, side, straight_rgba(rows->data(), side)};
}

}  // namespace icon_cache
