#pragma once
// Pixel work between the camera and the networks: brightness, frame copies, the letterboxed
// resize, the rotated hand crop and the conversion into a network's float input (NHWC, red, green,
// blue, each byte × 1/255).

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "hands/hand_detection/camera.h"
#include "hands/hand_detection/error.h"
#include "hands/hand_detection/hand_roi.h"
#include "hands/hand_detection/worker_pool.h"

namespace hand_detection {

/// The detector's reusable buffers; every buffer keeps its capacity from call to call.
struct PreprocessScratch {
  std::vector<std::uint8_t> packed_source;
  std::vector<std::uint8_t> resized_buffer;
  CameraFrame resized;
  CameraFrame letterboxed;
  CameraFrame crop;
  /// Runs the crop's rows; none runs them on the caller.
  std::shared_ptr<WorkerPool> pool;
};

/// Each byte becomes round(v × scale + bias) clamped to 0…255; nothing changes when scale and
/// bias are within the f32 epsilon of 1 and 0.
void apply_brightness(CameraFrame& frame, float scale, float bias);
void copy_frame(CameraFrame& destination, const CameraFrame& source);
void copy_with_brightness(CameraFrame& destination, const CameraFrame& source, float scale,
                          float bias);

/// The source scaled to fit `width` × `height` and centred on black: (letterboxed, resized), both
/// borrowed from the scratch until its next use.
HandResult<std::pair<const CameraFrame*, const CameraFrame*>> resize_letterbox(
    PreprocessScratch& scratch, const CameraFrame& source, std::int32_t width, std::int32_t height);

/// The region's square at frame scale, turned upright, into `scratch.crop`; false when it would be
/// under one pixel (or absurdly larger than the frame), leaving the scratch as it was.
bool crop_rotated_roi(PreprocessScratch& scratch, const CameraFrame& source, const HandRoi& roi);

/// The frame as NHWC red-green-blue floats in [0, 1]; `tensor` must hold rows × cols × 3.
HandResult<void> frame_to_tensor(const CameraFrame& frame, std::span<float> tensor);

}  // namespace hand_detection
