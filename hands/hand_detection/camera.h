#pragma once
// The PC's video cameras: name classes, the device order, the camera selector, opening in the best
// capture mode, reading frames, and the frame record the rest of hand detection shares.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hands/hand_detection/error.h"
#include "platform/cameras.h"

namespace hand_detection {

/// An 8-bit blue-green-red frame; row r starts at byte r × `step`. One owner at a time: copy it
/// explicitly (`copy_frame`). Valid when `data` is not empty and `rows` and `cols` are at least 1.
struct CameraFrame {
  std::vector<std::uint8_t> data;
  std::size_t step = 0;
  std::int32_t rows = 0;
  std::int32_t cols = 0;
  std::uint8_t channels = 0;  // bytes per pixel, 3 once filled

  bool valid() const { return !data.empty() && rows >= 1 && cols >= 1; }
};

/// One camera as listed: `index` is its position in the device order (links sorted byte-wise).
struct CameraEntry {
  std::string name;
  std::uint32_t index = 0;
  bool external = false;
  bool operator==(const CameraEntry&) const = default;
};

/// An open camera; dropping it closes the device. `width` and `height` are 0 when no capture mode
/// delivered a valid frame while it was opened.
struct OpenedCamera {
  std::unique_ptr<platform::CameraDevice> device;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t index = 0;
};

bool is_integrated_camera_name(std::string_view name);
bool is_external_camera_name(std::string_view name);

/// Every camera in device order; empty when the devices cannot be listed.
std::vector<CameraEntry> list_cameras();

/// The device indices a selector text stands for, in the order to try them; never empty.
std::vector<std::uint32_t> camera_candidates(std::string_view selector);

/// Opens the first candidate that works, in the best of 1920×1080, 1280×720 and 640×480. Blocks
/// for up to several seconds.
HandResult<OpenedCamera> open_camera(std::string_view selector);

/// True when a new frame was written into `frame`, false when none came within the read's wait.
HandResult<bool> read_frame(OpenedCamera& camera, CameraFrame& frame);

/// The frame's pixels as red, green, blue, 255; shorter when `data` ends before its last row.
std::vector<std::uint8_t> frame_to_rgba(const CameraFrame& frame);

}  // namespace hand_detection
