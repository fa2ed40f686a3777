#pragma once
// Reads rectangles of X drawables into BGRA capture frames: through one shared-memory image when
// the server offers MIT-SHM on this connection, else with XGetImage; and draws the pointer over
// a frame.

#include <cstdint>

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
  ImageReader(Session& session, ::Visual* visual, int depth);
  ~ImageReader();
  ImageReader(const ImageReader&) = delete;
  ImageReader& operator=(const ImageReader&) = delete;

  /// Reads `width` x `height` pixels at (x, y) of `drawable` into `frame`'s size and pixels.
  /// Fails with System when the server refuses (the drawable is gone or smaller than the
  /// rectangle) and with Unsupported for a pixel layout other than 32-bit BGRX or BGRA.
  Result<void> read(::Drawable drawable, int x, int y, unsigned width, unsigned height,
                    CaptureFrame& frame);

 private:
  bool make_shared_image(unsigned width, unsigned height);
  void drop_shared_image();

  Session& session_;
  ::Visual* visual_;
  int depth_;
  bool shm_available_ = false;
  ::XImage* image_ = nullptr;  // the shared image, sized to the last rectangle
  XShmSegmentInfo segment_{};
};

/// Draws the pointer's image (XFixes) over `frame`, whose top-left pixel is the point
/// (origin_x, origin_y) of the root window. Nothing when the server has no XFixes.
void draw_cursor(Session& session, int origin_x, int origin_y, CaptureFrame& frame);

}  // namespace platform::x11
