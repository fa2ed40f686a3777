#pragma once
// A synthetic screen capture: a test adds monitors and windows as sources with a size, changes
// the size or removes them, and sees which sessions are open. Every image is a moving test
// pattern whose pixels `synthetic_pixel` gives.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen_capture.h"

namespace platform {

/// The BGRA pixel at (x, y) of image `sequence` of the source `id`: blue follows x and green y,
/// both shifted by the sequence (so the pattern moves), red names the source and the image;
/// alpha is opaque.
std::array<std::uint8_t, 4> synthetic_pixel(std::uint64_t id, std::uint32_t x, std::uint32_t y,
                                            std::uint64_t sequence);

/// Safe to use from several threads; sessions may outlive it.
class SyntheticCapture final : public ScreenCapture {
 public:
  SyntheticCapture();
  ~SyntheticCapture() override;

  /// Adds the source, or replaces the one of that kind and id (its sessions go on with the new
  /// size). With a zero `interval` every grab makes a new image at once, numbered past the
  /// frame it fills; otherwise the source makes one image per interval, the first when added.
  void add_source(CaptureSource::Kind kind, std::uint64_t id, std::uint32_t width,
                  std::uint32_t height, std::chrono::milliseconds interval = {});
  /// Images made from now on have the new size. False when there is no such source.
  bool resize_source(CaptureSource::Kind kind, std::uint64_t id, std::uint32_t width,
                     std::uint32_t height);
  /// The source is gone: opening it and grabbing from its sessions fail with TargetGone.
  bool remove_source(CaptureSource::Kind kind, std::uint64_t id);
  /// A paused source makes no new images, so grabs wait and time out.
  bool set_paused(CaptureSource::Kind kind, std::uint64_t id, bool paused);

  /// What each open session captures, in the order they were opened.
  std::vector<CaptureSource> open_sessions() const;

  Result<std::unique_ptr<CaptureSession>> open(const CaptureSource& source) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
