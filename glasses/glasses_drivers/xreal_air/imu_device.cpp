#include "glasses/glasses_drivers/xreal_air/imu_device.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "glasses/glasses_drivers/xreal_air/log.h"

namespace glasses_drivers::xreal_air {
namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kGravity = 9.81f;

const nlohmann::json* member(const nlohmann::json* object, const char* key) {
  if (object == nullptr || !object->is_object()) return nullptr;
  auto it = object->find(key);
  if (it == object->end() || it->is_null()) return nullptr;
  return &*it;
}

double number_at(const nlohmann::json& array, std::size_t i) {
  if (!array.is_array() || i >= array.size() || !array[i].is_number()) return 0.0;
  return array[i].get<double>();
}

bool has_elements(const nlohmann::json& array, std::size_t count) {
  return array.is_array() && array.size() >= count;
}

std::uint32_t to_resolution(double value) {
  value = std::clamp(value, 0.0, 4294967295.0);
  return static_cast<std::uint32_t>(value);
}

std::optional<std::pair<EyeCalibration, EyeCalibration>> load_display(
    const nlohmann::json& config) {
  const nlohmann::json* display = member(&config, "display");
  const char* keys[] = {"resolution",     "target_p_left_display",  "target_q_left_display",
                        "k_left_display", "target_p_right_display", "target_q_right_display",
                        "k_right_display"};
  for (const char* key : keys) {
    if (member(display, key) == nullptr) return std::nullopt;
  }
  const auto& d = *display;
  const auto& res = d["resolution"];
  if (!has_elements(res, 2) || !res[0].is_number() || !res[1].is_number()) return std::nullopt;
  const std::array<std::uint32_t, 2> resolution{to_resolution(res[0].get<double>()),
                                                to_resolution(res[1].get<double>())};
  auto left = parse_eye_calibration(resolution, d["target_p_left_display"],
                                    d["target_q_left_display"], d["k_left_display"]);
  auto right = parse_eye_calibration(resolution, d["target_p_right_display"],
                                     d["target_q_right_display"], d["k_right_display"]);
  if (!left || !right) return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    const double mid = (left->position[i] + right->position[i]) / 2.0;
    left->position[i] -= mid;
    right->position[i] -= mid;
  }
  return std::pair{*left, *right};
}

Vec3 bias_of(const nlohmann::json& array) {
  return {static_cast<float>(number_at(array, 0)), static_cast<float>(number_at(array, 1)),
          static_cast<float>(number_at(array, 2))};
}

std::uint64_t le(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

std::int32_t s24(std::span<const std::uint8_t> b, std::size_t at) {
  const auto raw = static_cast<std::uint32_t>(le(b, at, 3));
  return static_cast<std::int32_t>(raw << 8) >> 8;
}

float scale(std::span<const std::uint8_t> b, std::size_t at, std::int32_t raw) {
  const auto multiplier = static_cast<float>(le(b, at, 2));
  std::uint32_t divisor = static_cast<std::uint32_t>(le(b, at + 2, 4));
  if (divisor == 0) divisor = 10000;
  return static_cast<float>(raw) * multiplier / static_cast<float>(divisor);
}

}  // namespace

std::optional<EyeCalibration> parse_eye_calibration(std::array<std::uint32_t, 2> resolution,
                                                    const nlohmann::json& position,
                                                    const nlohmann::json& rotation,
                                                    const nlohmann::json& k) {
  if (!has_elements(position, 3) || !has_elements(rotation, 4)) return std::nullopt;
  EyeCalibration eye;
  eye.resolution = resolution;
  for (std::size_t i = 0; i < 3; ++i) eye.position[i] = number_at(position, i);
  double norm = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    eye.rotation[i] = number_at(rotation, i);
    norm += eye.rotation[i] * eye.rotation[i];
  }
  norm = std::sqrt(norm);
  if (!(norm > 0.0) || !std::isfinite(norm)) return std::nullopt;
  for (double& q : eye.rotation) q /= norm;
  const bool full = k.is_array() && k.size() == 9;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      eye.k[r][c] = full ? number_at(k, r * 3 + c) : (r == c ? 1.0 : 0.0);
    }
  }
  return eye;
}

ImuCalibration load_imu_config(const nlohmann::json& config) {
  auto log = imu_log();
  ImuCalibration out;
  out.display = load_display(config);

  const nlohmann::json* imu = member(&config, "IMU");
  if (imu == nullptr || !imu->is_object()) {
    log->warn("XrealAir IMU: configuration not found, using default biases");
    return out;
  }
  const nlohmann::json* device = member(imu, "device_1");
  if (device == nullptr || !device->is_object()) {
    log->warn("XrealAir IMU: device configuration not found, using default biases");
    return out;
  }
  const nlohmann::json* accel = member(device, "accel_bias");
  const nlohmann::json* gyro = member(device, "gyro_bias");
  // A bias of fewer than three components is no calibration at all.
  if (accel != nullptr && has_elements(*accel, 3)) out.accel_bias = bias_of(*accel);
  if (gyro != nullptr && has_elements(*gyro, 3)) out.gyro_bias = bias_of(*gyro);
  log->debug("XrealAir IMU: accelerometer bias: [[{}]]", fmt::join(out.accel_bias, ", "));
  log->debug("XrealAir IMU: gyro bias: [[{}]]", fmt::join(out.gyro_bias, ", "));
  return out;
}

DriverResult<GlassesEvent> decode_imu_report(const ImuCalibration& calibration,
                                             std::span<const std::uint8_t> report, std::size_t n) {
  const std::size_t s = n + 4;
  if (report.size() < s + kImuBlockSize) {
    return tl::unexpected(DriverError::io("failed to fill whole buffer"));
  }
  const auto b = report.subspan(s, kImuBlockSize);
  glasses_event::AccGyro sample;
  sample.timestamp = le(b, 0, 8) / 1000;
  const float gx = scale(b, 8, s24(b, 14)) * kDegToRad;
  const float gy = scale(b, 8, s24(b, 17)) * kDegToRad;
  const float gz = scale(b, 8, s24(b, 20)) * kDegToRad;
  const float ax = scale(b, 23, s24(b, 29)) * kGravity;
  const float ay = scale(b, 23, s24(b, 32)) * kGravity;
  const float az = scale(b, 23, s24(b, 35)) * kGravity;
  // The factory biases' second and third components belong to z and y.
  const auto& gb = calibration.gyro_bias;
  const auto& ab = calibration.accel_bias;
  sample.gyroscope = {gx + gb[0], gy + gb[2], gz + gb[1]};
  sample.accelerometer = {ax + ab[0], ay + ab[2], az + ab[1]};
  return GlassesEvent(sample);
}

}  // namespace glasses_drivers::xreal_air
