#pragma once
// The machine's video cameras: the capture devices with their names and device links, opened by
// link, set to a resolution and read as blue-green-red frames.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

/// One capture device. `link` names it for `open` (a device node on Linux).
struct CameraDeviceInfo {
  std::string name;
  std::string link;
  bool operator==(const CameraDeviceInfo&) const = default;
};

/// A frame as the device hands it on: 8-bit blue, green, red, `step` bytes from one row to the
/// next. `data` is reused from read to read.
struct CameraPixels {
  std::vector<std::uint8_t> data;
  std::size_t step = 0;
  std::int32_t rows = 0;
  std::int32_t cols = 0;
};

/// An open device; dropping it closes the device. Used by one thread at a time.
class CameraDevice {
 public:
  virtual ~CameraDevice() = default;
  virtual bool is_open() const = 0;
  /// Asks for this capture size; the device may deliver another.
  virtual Result<void> set_resolution(std::uint32_t width, std::uint32_t height) = 0;
  /// Waits at most `timeout` for the next frame: true when one was written into `frame`, false
  /// when none came (always false for a device that is not open).
  virtual Result<bool> read(CameraPixels& frame, std::chrono::milliseconds timeout) = 0;
};

class CamerasFacility {
 public:
  virtual ~CamerasFacility() = default;
  /// The capture devices now, in no particular order.
  virtual Result<std::vector<CameraDeviceInfo>> devices() = 0;
  virtual Result<std::unique_ptr<CameraDevice>> open(std::string_view link) = 0;
};

/// The process's facility: the fake when use_fake_backends() (one "Fake USB Camera" at
/// 1280×720), else V4L2.
std::shared_ptr<CamerasFacility> cameras_facility();

/// Replaces the process's facility (tests inject a fake); nullptr goes back to the default.
/// Returns the replacement that was in place before, or nullptr.
std::shared_ptr<CamerasFacility> set_cameras_facility(std::shared_ptr<CamerasFacility> facility);

}  // namespace platform
