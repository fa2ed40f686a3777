#pragma once
// Reads rectangles of X drawables into a BGRA image that capture frames borrow: one shared-memory
// image when the server offers MIT-SHM on this connection (where only the changed rows are read
// again), else with XGetImage; and draws the pointer over it.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "platform/linux/x11_session.h"
#include "platform/screen_capture.h"

// Last: Xlib's macros must not reach other headers.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace platform::x11 {

/// One reader per connection and visual; used by one thread.
class ImageReader {
 public:
  /// Without `opaque_padding`, a visual without alpha leaves its padding byte as the server wrote
  /// it into the shared image, and the frames say so (`padded`).
  ImageReader(Session& session, ::Visual* visual, int depth, bool opaque_padding);
  ~ImageReader();
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  /// Reads `width` x `height` pixels at (x, y) of `drawable` into the reader's image and lends it
  /// to `frame` (size, stride, `lent`) until the next read. `changed`, in the rectangle's pixels,
  /// is where the drawable changed since the last read of the same rectangle; empty: anywhere.
  /// Fails with Failed when the server refuses (the drawable is gone or smaller than the
  /// rectangle) and with NotSupported for a pixel layout other than 32-bit BGRX or BGRA.
  Result<void> read(::Drawable drawable, int x, int y, unsigned width, unsigned height,
                    const std::vector<CaptureArea>& changed, CaptureFrame& frame);

  /// Draws the pointer's image (XFixes) over the image last read, whose top-left pixel is the
  /// point (origin_x, origin_y) of the root window; the next read puts back what it covered.
  /// Nothing when the server has no XFixes. Returns where the pointer stood (its point of the
  /// root window) when its image reached into the picture.
  std::optional<std::pair<int, int>> draw_cursor(int origin_x, int origin_y);

 private:
  using Rows = std::pair<unsigned, unsigned>;  // first row, one past the last

  bool make_shared_image(unsigned width, unsigned height);
  void drop_shared_image();
  std::vector<Rows> rows_to_read(const std::vector<CaptureArea>& changed, unsigned height) const;
  bool read_rows(::Drawable drawable, int x, int y, Rows rows);

  Session& session_;
  ::Visual* visual_;
  int depth_;
  bool opaque_padding_;
  bool shm_available_ = false;
  ::XImage* image_ = nullptr;  // the shared image, sized to the last rectangle
  XShmSegmentInfo segment_{};
  std::vector<std::uint8_t> copy_;  // the image read without shared memory
  // What the shared image holds: this rectangle of this drawable as of the last read.
  bool current_ = false;
  ::Drawable drawable_ = 0;
  int x_ = 0, y_ = 0;
  std::optional<Rows> cursor_rows_;  // where the pointer was drawn over the image
  // The image lent out last.
  std::uint8_t* data_ = nullptr;
  unsigned width_ = 0, height_ = 0, stride_ = 0;
};

}  // namespace platform::x11
