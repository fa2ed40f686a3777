#pragma once
// Screen capture: live images of one monitor or one window, grabbed frame by frame.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// A capture fails NotFound when the monitor or window no longer exists, NotSupported when this
// system cannot capture that target, Timeout when no new image came within the wait, and Failed
// otherwise.

/// What to capture: a monitor by its id (the monitor facility's `MonitorInfo::id`) or a window by
/// its handle (the window facility's `WindowInfo::handle`).
struct CaptureSource {
  enum class Kind : std::uint8_t { Monitor, Window };
  Kind kind = Kind::Monitor;
  std::uint64_t id = 0;
  bool with_cursor = true;
  /// A source without alpha gets the padding byte of its pixels set opaque. A consumer that reads
  /// that byte as opaque anyway turns this off and saves a pass over every changed pixel.
  bool opaque_padding = true;
  bool operator==(const CaptureSource&) const = default;
};

/// A rectangle of a captured image, in its pixels.
struct CaptureArea {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const CaptureArea&) const = default;
};

/// One captured image: BGRA, 8 bits a channel, rows top to bottom, `stride` bytes a row.
struct CaptureFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
  /// The image, when the session hands over a copy of its own.
  std::vector<std::uint8_t> pixels;
  /// Else the session's own image, lent until its next grab or its end: no copy per frame.
  std::span<const std::uint8_t> lent;
  /// Bytes mapped from the lent image's start on while it is lent (whole pages of a shared
  /// segment, say); at least its size. A device may import that much of it in place.
  std::size_t lent_mapped = 0;
  /// The fourth byte of each pixel is padding, left as the source had it (a source without alpha
  /// opened without `opaque_padding`): it reads as opaque.
  bool padded = false;
  std::uint64_t sequence = 0;  // grows by one with every image the source produced
  /// Where this image differs from the one grabbed before it; empty: anywhere.
  std::vector<CaptureArea> changed;
  std::chrono::steady_clock::time_point captured_at{};

  /// The image's bytes, wherever they are.
  std::span<const std::uint8_t> image() const {
    return lent.data() != nullptr ? lent : std::span<const std::uint8_t>(pixels);
  }
};

/// One open capture of one source; used by one thread at a time.
class CaptureSession {
 public:
  virtual ~CaptureSession() = default;
  /// Grabs the source's current image into `frame`, reusing its buffer; waits at most `timeout`
  /// for an image newer than `frame.sequence`.
  virtual Result<void> grab(CaptureFrame& frame, std::chrono::milliseconds timeout) = 0;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  virtual Result<std::unique_ptr<CaptureSession>> open(const CaptureSource& source) = 0;
};

/// The process's capture: the synthetic source when use_fake_backends(), else X11 on $DISPLAY.
std::shared_ptr<ScreenCapture> screen_capture();

/// Replaces the process's capture (tests put a synthetic one in place); nullptr goes back to the
/// default. Returns the replacement that was in place before, or nullptr.
std::shared_ptr<ScreenCapture> set_screen_capture(std::shared_ptr<ScreenCapture> capture);

}  // namespace platform
