#include "hands/hand_detection/preprocess.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "shared/common_kox/numeric.h"

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
// stb asserts that each output pixel's weights sum to within a tenth of one and then scales them
// to one. With the triangle filter some shrink ratios (300 to 224 pixels) pass that bound in
// builds with assertions, which then abort on a correct resize.
#define STBIR_ASSERT(x) ((void)0)
#include <stb/stb_image_resize.h>

namespace hand_detection {
namespace {

constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
constexpr std::string_view kInvalidDimensions = "resize: invalid dimensions";
// A region whose side is more than this many times the frame's longer side is a wild regression:
// cropping it would only ask for an enormous black image.
constexpr double kMaxCropToFrame = 3.0;

bool is_identity(float scale, float bias) {
  return std::fabs(scale - 1.0f) < kEpsilon && std::fabs(bias) < kEpsilon;
}

/// round(value) with halves away from zero, clamped to 0…255; NaN gives 0. Written out because
/// std::round and std::floor are library calls on the baseline x86-64 target.
std::uint8_t round_to_byte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 254.5f) return 255;
  auto whole = std::int32_t(value);
  if (value - float(whole) >= 0.5f) ++whole;
  return std::uint8_t(whole);
}

std::uint8_t adjusted(std::uint8_t v, float scale, float bias) {
  float value = float(v) * scale;
  value = value + bias;
  return round_to_byte(value);
}

/// Rows of W × 3 bytes, `step` apart, all inside the buffer.
bool rows_fit(const CameraFrame& frame) {
  const std::size_t row_bytes = std::size_t(frame.cols) * 3;
  if (frame.step < row_bytes) return false;
  const std::size_t rows = std::size_t(frame.rows);
  if (frame.step != 0 && rows > std::numeric_limits<std::size_t>::max() / frame.step) return false;
  return (rows - 1) * frame.step + row_bytes <= frame.data.size();
}

void make_black(CameraFrame& frame, std::int32_t cols, std::int32_t rows) {
  frame.cols = cols;
  frame.rows = rows;
  frame.channels = 3;
  frame.step = std::size_t(cols) * 3;
  frame.data.assign(frame.step * std::size_t(rows), 0);
}

/// The resizer over `packed_source` into `resized_buffer`, in bands of output rows on the pool:
/// each band is the same resize shifted by its first row, so the bands join seamlessly.
bool resize_rows(PreprocessScratch& scratch, std::int32_t w, std::int32_t h, std::int32_t nw,
                 std::int32_t nh) {
  const std::size_t threads = scratch.pool ? scratch.pool->threads() : 1;
  const std::size_t bands = std::clamp<std::size_t>(std::size_t(nh) / 16, 1, threads);
  const float x_scale = float(nw) / float(w);
  const float y_scale = float(nh) / float(h);
  std::atomic<bool> failed = false;
  const auto band = [&](std::size_t b) {
    const auto first = std::int32_t(std::size_t(nh) * b / bands);
    const auto last = std::int32_t(std::size_t(nh) * (b + 1) / bands);
    std::uint8_t* out = scratch.resized_buffer.data() + std::size_t(first) * std::size_t(nw) * 3;
    const int done = stbir_resize_subpixel(
        scratch.packed_source.data(), w, h, w * 3, out, nw, last - first, nw * 3, STBIR_TYPE_UINT8,
        3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
        STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr, x_scale, y_scale, 0.0f,
        float(first));
    if (done == 0) failed = true;
  };
  if (bands > 1) {
    scratch.pool->parallelize(bands, band);
  } else {
    band(0);
  }
  return !failed;
}

}  // namespace

void apply_brightness(CameraFrame& frame, float scale, float bias) {
  if (is_identity(scale, bias)) return;
  for (auto& v : frame.data) v = adjusted(v, scale, bias);
}

void copy_frame(CameraFrame& destination, const CameraFrame& source) {
  destination.data.assign(source.data.begin(), source.data.end());
  destination.step = source.step;
  destination.rows = source.rows;
  destination.cols = source.cols;
  destination.channels = source.channels;
}

void copy_with_brightness(CameraFrame& destination, const CameraFrame& source, float scale,
                          float bias) {
  copy_frame(destination, source);
  apply_brightness(destination, scale, bias);
}

HandResult<std::pair<const CameraFrame*, const CameraFrame*>> resize_letterbox(
    PreprocessScratch& scratch, const CameraFrame& source, std::int32_t width,
    std::int32_t height) {
  const std::int32_t w = source.cols;
  const std::int32_t h = source.rows;
  if (source.data.empty() || w <= 0 || h <= 0 || width <= 0 || height <= 0) {
    return message_error(std::string(kInvalidDimensions));
  }
  const double s = std::min(double(height) / h, double(width) / w);
  const auto nw = common_kox::saturating_cast<std::int32_t>(s * w);
  const auto nh = common_kox::saturating_cast<std::int32_t>(s * h);
  if (nw < 1 || nh < 1) return message_error(std::string(kInvalidDimensions));
  // A frame whose rows do not fit its buffer is refused rather than read past its end.
  if (!rows_fit(source)) return message_error(std::string(kInvalidDimensions));

  const std::size_t row_bytes = std::size_t(w) * 3;
  scratch.packed_source.resize(row_bytes * std::size_t(h));
  if (source.step == row_bytes) {
    std::memcpy(scratch.packed_source.data(), source.data.data(), scratch.packed_source.size());
  } else {
    for (std::size_t r = 0; r < std::size_t(h); ++r) {
      std::memcpy(scratch.packed_source.data() + r * row_bytes,
                  source.data.data() + r * source.step, row_bytes);
    }
  }
  scratch.resized_buffer.resize(std::size_t(nw) * std::size_t(nh) * 3);
  if (!resize_rows(scratch, w, h, nw, nh)) return message_error("resize: the resizer failed");

  auto& resized = scratch.resized;
  resized.cols = nw;
  resized.rows = nh;
  resized.channels = 3;
  resized.step = std::size_t(nw) * 3;
  resized.data.assign(scratch.resized_buffer.begin(), scratch.resized_buffer.end());

  auto& letterboxed = scratch.letterboxed;
  make_black(letterboxed, width, height);
  const std::int32_t left = (width - nw) / 2;
  const std::int32_t top = (height - nh) / 2;
  for (std::int32_t i = 0; i < nh; ++i) {
    std::memcpy(
        letterboxed.data.data() + std::size_t(i + top) * letterboxed.step + std::size_t(left) * 3,
        resized.data.data() + std::size_t(i) * resized.step, resized.step);
  }
  return std::pair<const CameraFrame*, const CameraFrame*>{&letterboxed, &resized};
}

bool crop_rotated_roi(PreprocessScratch& scratch, const CameraFrame& source, const HandRoi& roi) {
  const std::int32_t w = source.cols;
  const std::int32_t h = source.rows;
  const double longer = double(std::max(w, h));
  const double side = std::round(longer * roi.size);
  const auto d = common_kox::saturating_cast<std::int32_t>(side);
  if (d < 1) return false;
  if (double(d) > kMaxCropToFrame * longer) return false;
  if (w < 1 || h < 1 || !rows_fit(source)) return false;

  const float cx = float(w * roi.x_center);
  const float cy = float(h * roi.y_center);
  const float c = float(std::cos(roi.rotation));
  const float s = float(std::sin(roi.rotation));
  const float half = float(d) * 0.5f;
  const float inverse_norm = 1.0f / (c * c + s * s);
  const float step_x = c * inverse_norm;  // source step per crop column
  const float step_y = s * inverse_norm;
  const float max_x = float(w - 2);
  const float max_y = float(h - 2);

  auto& crop = scratch.crop;
  make_black(crop, d, d);
  const auto fill_row = [&](std::size_t y) {
    std::uint8_t* out = crop.data.data() + y * crop.step;
    const float dy = float(y) - half;
    // The inverse map of column 0; each column adds one step.
    const float start_x = cx + (-c * half - s * dy) * inverse_norm;
    const float start_y = cy + (-s * half + c * dy) * inverse_norm;
    for (std::int32_t x = 0; x < d; ++x) {
      const float sx = start_x + float(x) * step_x;
      const float sy = start_y + float(x) * step_y;
      if (!(sx >= 0.0f && sx <= max_x && sy >= 0.0f && sy <= max_y)) continue;
      // Both are at least 0 here, so truncation is the floor.
      const auto x0 = std::int32_t(sx);
      const auto y0 = std::int32_t(sy);
      const float fx = sx - float(x0);
      const float fy = sy - float(y0);
      const std::uint8_t* p00 =
          source.data.data() + std::size_t(y0) * source.step + std::size_t(x0) * 3;
      const std::uint8_t* p01 = p00 + source.step;
      const float gx = 1 - fx;
      const float gy = 1 - fy;
      for (int k = 0; k < 3; ++k) {
        const float value =
            fy * (gx * p01[k] + fx * p01[k + 3]) + gy * (gx * p00[k] + fx * p00[k + 3]);
        out[x * 3 + k] = round_to_byte(value);
      }
    }
  };
  if (scratch.pool) {
    scratch.pool->parallelize(std::size_t(d), fill_row);
  } else {
    for (std::size_t y = 0; y < std::size_t(d); ++y) fill_row(y);
  }
  return true;
}

HandResult<void> frame_to_tensor(const CameraFrame& frame, std::span<float> tensor) {
  const std::size_t rows = std::size_t(std::max(frame.rows, 0));
  const std::size_t cols = std::size_t(std::max(frame.cols, 0));
  if (tensor.size() != rows * cols * 3) return message_error("tensor buffer length mismatch");
  if (rows == 0 || cols == 0) return {};
  if (!rows_fit(frame)) return message_error("tensor buffer length mismatch");
  constexpr float kScale = 1.0f / 255.0f;
  float* out = tensor.data();
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* px = frame.data.data() + r * frame.step;
    for (std::size_t x = 0; x < cols; ++x, px += 3, out += 3) {
      out[0] = float(px[2]) * kScale;
      out[1] = float(px[1]) * kScale;
      out[2] = float(px[0]) * kScale;
    }
  }
  return {};
}

}  // namespace hand_detection
