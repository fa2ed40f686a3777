#include "platform/linux/x11_image_reader.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/pixel_rows.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace platform::x11 {
namespace {

Error refused() { return {ErrorKind::Failed, "the X server refused to read the image"}; }

// Only the layout of every common 24- and 32-bit visual: bytes B, G, R, X in memory. The masks
// come from the visual: reading a pixmap clears the image's own.
bool is_bgrx(const ::XImage& image, const ::Visual& visual) {
  return image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
         visual.red_mask == 0xFF0000 && visual.green_mask == 0xFF00 && visual.blue_mask == 0xFF;
}

// Copies the image into the frame; a visual without alpha gets opaque pixels.
void copy_into(const ::XImage& image, bool has_alpha, CaptureFrame& frame) {
  const auto width = static_cast<std::uint32_t>(image.width);
  const auto height = static_cast<std::uint32_t>(image.height);
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.pixels.resize(std::size_t{frame.stride} * height);
  const std::uint32_t alpha = has_alpha ? 0 : 0xFF000000u;
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(image.data) +
                      static_cast<std::size_t>(image.bytes_per_line) * y;
    std::uint8_t* dst = frame.pixels.data() + std::size_t{frame.stride} * y;
    detail::copy_pixels_setting(src, dst, width, alpha);
  }
}

std::uint8_t blend(std::uint32_t src, std::uint32_t dst, std::uint32_t src_alpha) {
  // The cursor's pixels are premultiplied.
  return static_cast<std::uint8_t>(
      std::min<std::uint32_t>(255, src + dst * (255 - src_alpha) / 255));
}

}  // namespace

ImageReader::ImageReader(Session& session, ::Visual* visual, int depth)
    : session_(session),
      visual_(visual),
      depth_(depth),
      shm_available_(XShmQueryExtension(session.display()) != 0) {}

ImageReader::~ImageReader() { drop_shared_image(); }

bool ImageReader::make_shared_image(unsigned width, unsigned height) {
  drop_shared_image();
  ::Display* d = session_.display();
  image_ = XShmCreateImage(d, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &segment_,
                           width, height);
  if (image_ == nullptr) return false;
  const std::size_t size = static_cast<std::size_t>(image_->bytes_per_line) * height;
  segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (segment_.shmid < 0) {
    drop_shared_image();
    return false;
  }
  segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  // Marked for removal at once: the kernel frees it when both sides have detached, even if
  // this process dies.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
    segment_.shmaddr = image_->data = nullptr;
    drop_shared_image();
    return false;
  }
  segment_.readOnly = False;
  session_.take_error();
  // A server on another machine cannot attach our memory; it says so with an error.
  if (XShmAttach(d, &segment_) == 0 || session_.take_error() != 0) {
    segment_.shmid = -1;  // not attached: nothing to detach
    drop_shared_image();
    return false;
  }
  return true;
}

void ImageReader::drop_shared_image() {
  if (image_ == nullptr) return;
  if (segment_.shmid >= 0 && segment_.shmaddr != nullptr) {
    XShmDetach(session_.display(), &segment_);
    XSync(session_.display(), False);
  }
  if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
  image_->data = nullptr;
  XDestroyImage(image_);
  image_ = nullptr;
  segment_ = {};
}

Result<void> ImageReader::read(::Drawable drawable, int x, int y, unsigned width, unsigned height,
                               CaptureFrame& frame) {
  ::Display* d = session_.display();
  const bool has_alpha = depth_ == 32;
  if (shm_available_) {
    const bool fits = image_ != nullptr && static_cast<unsigned>(image_->width) == width &&
                      static_cast<unsigned>(image_->height) == height;
    if (!fits && !make_shared_image(width, height)) shm_available_ = false;
  }
  if (shm_available_) {
    if (!is_bgrx(*image_, *visual_)) {
      return tl::unexpected(Error{ErrorKind::NotSupported, "the X visual is not 32-bit BGRX"});
    }
    if (XShmGetImage(d, drawable, image_, x, y, AllPlanes) == 0) return tl::unexpected(refused());
    copy_into(*image_, has_alpha, frame);
    return {};
  }
  ::XImage* image = XGetImage(d, drawable, x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return tl::unexpected(refused());
  Result<void> result;
  if (is_bgrx(*image, *visual_)) {
    copy_into(*image, has_alpha, frame);
  } else {
    result = tl::unexpected(Error{ErrorKind::NotSupported, "the X visual is not 32-bit BGRX"});
  }
  XDestroyImage(image);
  return result;
}

void draw_cursor(Session& session, int origin_x, int origin_y, CaptureFrame& frame) {
  ::Display* d = session.display();
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(d, &event_base, &error_base)) return;
  XFixesCursorImage* cursor = XFixesGetCursorImage(d);
  if (cursor == nullptr) return;
  const long left = static_cast<long>(cursor->x) - cursor->xhot - origin_x;
  const long top = static_cast<long>(cursor->y) - cursor->yhot - origin_y;
  for (long cy = 0; cy < cursor->height; ++cy) {
    const long fy = top + cy;
    if (fy < 0 || fy >= static_cast<long>(frame.height)) continue;
    for (long cx = 0; cx < cursor->width; ++cx) {
      const long fx = left + cx;
      if (fx < 0 || fx >= static_cast<long>(frame.width)) continue;
      // XFixes hands out ARGB in longs, whatever the width of long.
      const auto argb = static_cast<std::uint32_t>(cursor->pixels[cy * cursor->width + cx]);
      const std::uint32_t a = argb >> 24;
      if (a == 0) continue;
      std::uint8_t* p = frame.pixels.data() + static_cast<std::size_t>(fy) * frame.stride +
                        static_cast<std::size_t>(fx) * 4;
      p[0] = blend(argb & 0xFF, p[0], a);
      p[1] = blend((argb >> 8) & 0xFF, p[1], a);
      p[2] = blend((argb >> 16) & 0xFF, p[2], a);
      p[3] = blend(a, p[3], a);
    }
  }
  XFree(cursor);
}

}  // namespace platform::x11
