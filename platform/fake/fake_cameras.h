#pragma once
// Scripted cameras: a test lists devices with the size each delivers per requested resolution,
// their failures (open refused, a device that says it is not open, failing resolution changes and
// reads, reads that bring nothing) and their pictures (a moving pattern or image files), and then
// sees what was asked of them.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cameras.h"

namespace platform {

struct CameraSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const CameraSize&) const = default;
};

struct FakeCameraScript {
  CameraDeviceInfo info;
  /// The size delivered after a request; none makes `set_resolution` fail. Unset: the request.
  std::function<std::optional<CameraSize>(CameraSize requested)> deliver;
  /// The size before any request.
  CameraSize initial_size{640, 480};
  std::optional<std::string> open_error;
  /// Opens, but `is_open` is false and reads bring nothing.
  bool reports_closed = false;
  std::optional<std::string> read_error;
  /// Reads that bring no frame after opening and after each resolution change (a warming sensor).
  std::size_t empty_reads_after_change = 0;
  /// Never brings a frame; each read waits out its timeout.
  bool stalls = false;
  /// Time between frames; a read waits for the next one (at most its timeout). Zero: at once.
  std::chrono::milliseconds frame_interval{0};
  /// Pictures read with stb_image, one per frame in a loop (scaled by nearest neighbour to the
  /// delivered size); empty: the moving pattern.
  std::vector<std::string> image_files;
};

/// Delivers `size` whatever is asked.
std::function<std::optional<CameraSize>(CameraSize)> delivers_only(CameraSize size);

/// The moving pattern's pixel (blue, green, red) at column x, row y of frame number `frame`.
std::array<std::uint8_t, 3> fake_camera_pixel(std::uint32_t x, std::uint32_t y,
                                              std::uint64_t frame);

class FakeCameras final : public CamerasFacility {
 public:
  FakeCameras();
  explicit FakeCameras(std::vector<FakeCameraScript> devices);

  void set_devices(std::vector<FakeCameraScript> devices);
  void fail_listing(std::optional<std::string> message);
  /// Changes the script of a listed device; open devices see the change at their next call.
  void update(const std::string& link, const std::function<void(FakeCameraScript&)>& change);

  /// Links passed to `open`, in call order (also the refused ones).
  std::vector<std::string> open_requests() const;
  /// Resolutions asked of the device of `link`, in call order, over all its openings.
  std::vector<CameraSize> resolution_requests(const std::string& link) const;
  /// Frames delivered by the device of `link`.
  std::uint64_t frames_delivered(const std::string& link) const;
  /// Devices open now.
  std::size_t open_devices() const;

  Result<std::vector<CameraDeviceInfo>> devices() override;
  Result<std::unique_ptr<CameraDevice>> open(std::string_view link) override;

 private:
  class Device;
  struct State;
  std::shared_ptr<State> state_;
};

/// The facility under ORVELXR_PLATFORM=fake: one "Fake USB Camera" at 1280×720, 30 frames a
/// second, showing the moving pattern.
std::shared_ptr<FakeCameras> make_default_fake_cameras();

}  // namespace platform
