#include "platform/linux/x11_image_reader.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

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

// Makes the rows [first, last) of a BGRX image opaque, where a visual without alpha left its
// padding byte.
void make_opaque(std::uint8_t* data, unsigned stride, unsigned width, unsigned first,
                 unsigned last) {
  for (unsigned y = first; y < last; ++y) {
    std::uint8_t* row = data + std::size_t{stride} * y;
    detail::copy_pixels_setting(row, row, width, 0xFF000000u);
  }
}

// Rows closer than this are read as one: a read is a round trip to the server.
constexpr unsigned kRowGap = 64;

std::uint8_t blend(std::uint32_t src, std::uint32_t dst, std::uint32_t src_alpha) {
  // The cursor's pixels are premultiplied.
  return static_cast<std::uint8_t>(
      std::min<std::uint32_t>(255, src + dst * (255 - src_alpha) / 255));
}

}  // namespace

ImageReader::ImageReader(Session& session, ::Visual* visual, int depth, bool opaque_padding)
    : session_(session),
      visual_(visual),
      depth_(depth),
      opaque_padding_(opaque_padding),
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
  current_ = false;
}

std::vector<ImageReader::Rows> ImageReader::rows_to_read(const std::vector<CaptureArea>& changed,
                                                         unsigned height) const {
  if (changed.empty()) return {{0, height}};
  std::vector<Rows> rows;
  for (const auto& part : changed) {
    if (part.y < height && part.width > 0 && part.height > 0) {
      rows.emplace_back(part.y, part.y + std::min(part.height, height - part.y));
    }
  }
  if (cursor_rows_) rows.push_back(*cursor_rows_);
  std::sort(rows.begin(), rows.end());
  std::vector<Rows> merged;
  for (const auto& r : rows) {
    if (!merged.empty() && r.first <= merged.back().second + kRowGap) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

// Reads the rows into their place of the shared image: the request names them by the offset of
// their first byte in the segment.
bool ImageReader::read_rows(::Drawable drawable, int x, int y, Rows rows) {
  char* const data = image_->data;
  const int height = image_->height;
  image_->data = data + static_cast<std::size_t>(image_->bytes_per_line) * rows.first;
  image_->height = static_cast<int>(rows.second - rows.first);
  const bool read = XShmGetImage(session_.display(), drawable, image_, x,
                                 y + static_cast<int>(rows.first), AllPlanes) != 0;
  image_->data = data;
  image_->height = height;
  return read;
}

Result<void> ImageReader::read(::Drawable drawable, int x, int y, unsigned width, unsigned height,
                               const std::vector<CaptureArea>& changed, CaptureFrame& frame) {
  ::Display* d = session_.display();
  const bool has_alpha = depth_ == 32;
  data_ = nullptr;
  bool padded = false;
  if (shm_available_) {
    const bool fits = image_ != nullptr && static_cast<unsigned>(image_->width) == width &&
                      static_cast<unsigned>(image_->height) == height;
    if (!fits && !make_shared_image(width, height)) shm_available_ = false;
  }
  if (shm_available_) {
    if (!is_bgrx(*image_, *visual_)) {
      return tl::unexpected(Error{ErrorKind::NotSupported, "the X visual is not 32-bit BGRX"});
    }
    const bool same = current_ && drawable == drawable_ && x == x_ && y == y_;
    const auto rows = rows_to_read(same ? changed : std::vector<CaptureArea>{}, height);
    current_ = false;
    auto* data = reinterpret_cast<std::uint8_t*>(image_->data);
    const auto stride = static_cast<unsigned>(image_->bytes_per_line);
    for (const auto& r : rows) {
      if (!read_rows(drawable, x, y, r)) return tl::unexpected(refused());
      if (!has_alpha && opaque_padding_) make_opaque(data, stride, width, r.first, r.second);
    }
    padded = !has_alpha && !opaque_padding_;
    current_ = true;
    drawable_ = drawable;
    x_ = x;
    y_ = y;
    data_ = data;
    stride_ = stride;
  } else {
    ::XImage* image = XGetImage(d, drawable, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return tl::unexpected(refused());
    if (!is_bgrx(*image, *visual_)) {
      XDestroyImage(image);
      return tl::unexpected(Error{ErrorKind::NotSupported, "the X visual is not 32-bit BGRX"});
    }
    stride_ = width * 4;
    copy_.resize(std::size_t{stride_} * height);
    const std::uint32_t alpha = has_alpha ? 0 : 0xFF000000u;
    for (unsigned row = 0; row < height; ++row) {
      detail::copy_pixels_setting(reinterpret_cast<const std::uint8_t*>(image->data) +
                                      static_cast<std::size_t>(image->bytes_per_line) * row,
                                  copy_.data() + std::size_t{stride_} * row, width, alpha);
    }
    XDestroyImage(image);
    data_ = copy_.data();
  }
  cursor_rows_.reset();
  width_ = width;
  height_ = height;
  frame.width = width;
  frame.height = height;
  frame.stride = stride_;
  frame.padded = padded;
  frame.pixels.clear();
  frame.lent = {data_, std::size_t{stride_} * height};
  frame.lent_mapped = frame.lent.size();
  if (data_ != copy_.data()) {
    // The segment is mapped in whole pages.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    frame.lent_mapped = (frame.lent_mapped + page - 1) / page * page;
  }
  return {};
}

std::optional<std::pair<int, int>> ImageReader::draw_cursor(int origin_x, int origin_y) {
  if (data_ == nullptr) return std::nullopt;
  ::Display* d = session_.display();
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(d, &event_base, &error_base)) return std::nullopt;
  XFixesCursorImage* cursor = XFixesGetCursorImage(d);
  if (cursor == nullptr) return std::nullopt;
  const long left = static_cast<long>(cursor->x) - cursor->xhot - origin_x;
  const long top = static_cast<long>(cursor->y) - cursor->yhot - origin_y;
  const long first = std::max(0L, top);
  const long last = std::min(static_cast<long>(height_), top + cursor->height);
  if (first < last) cursor_rows_ = Rows(first, last);
  for (long fy = first; fy < last; ++fy) {
    const long cy = fy - top;
    for (long cx = 0; cx < cursor->width; ++cx) {
      const long fx = left + cx;
      if (fx < 0 || fx >= static_cast<long>(width_)) continue;
      // XFixes hands out ARGB in longs, whatever the width of long.
      const auto argb = static_cast<std::uint32_t>(cursor->pixels[cy * cursor->width + cx]);
      const std::uint32_t a = argb >> 24;
      if (a == 0) continue;
      std::uint8_t* p =
          data_ + static_cast<std::size_t>(fy) * stride_ + static_cast<std::size_t>(fx) * 4;
      p[0] = blend(argb & 0xFF, p[0], a);
      p[1] = blend((argb >> 8) & 0xFF, p[1], a);
      p[2] = blend((argb >> 16) & 0xFF, p[2], a);
      p[3] = blend(a, p[3], a);
    }
  }
  const bool drawn = first < last && left < static_cast<long>(width_) && left + cursor->width > 0;
  const std::pair<int, int> at(cursor->x, cursor->y);
  XFree(cursor);
  if (!drawn) return std::nullopt;
  return at;
}

}  // namespace platform::x11
