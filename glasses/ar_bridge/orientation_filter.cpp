#include "glasses/ar_bridge/orientation_filter.h"

#include <cmath>

#include "glasses/ar_bridge/ahrs.h"
#include "glasses/ar_bridge/fusion_ahrs.h"
#include "glasses/ar_bridge/orientation_math.h"

namespace ar_bridge {

namespace {

namespace imu = ar_driver_utils::imu_filter;

bool has_nan(const glm::quat& q) {
  return std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w);
}

// The period a sample is integrated over: its own gap when that is plausible, else 10 ms.
double sample_period(float dt) { return dt > 0.0f && dt < 0.1f ? static_cast<double>(dt) : 0.01; }

// The estimators' axes to the bridge's: (x, y, z, w) becomes (−x, z, y, w).
glm::quat to_bridge_frame(const dquat& q) {
  const glm::quat out(static_cast<float>(q.w), -static_cast<float>(q.x), static_cast<float>(q.z),
                      static_cast<float>(q.y));
  return has_nan(out) ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : out;
}

// Integrates the gyroscope alone.
class PlainFilter final : public OrientationFilter {
 public:
  std::optional<glm::quat> update(const glm::vec3& g, const glm::vec3&,
                                  const std::optional<glm::vec3>&, float dt) override {
    if (!(dt > 0.0f)) return held_;
    const glm::quat delta = rx(-g.x * dt) * rz(g.y * dt) * ry(g.z * dt);
    const glm::quat n = glm::normalize(held_ * delta);
    if (has_nan(n)) return std::nullopt;
    held_ = n;
    return n;
  }
  void reset() override { held_ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }

 private:
  glm::quat held_{1.0f, 0.0f, 0.0f, 0.0f};
};

// Madgwick or Mahony, made at the first sample. Every sample is integrated over its own gap:
// keeping the first gap for the whole session would turn one stalled first sample into a
// wrongly scaled rotation for ever.
template <class Ahrs>
class AhrsFilter final : public OrientationFilter {
 public:
  AhrsFilter(double a, double b) : a_(a), b_(b) {}

  std::optional<glm::quat> update(const glm::vec3& g, const glm::vec3& acc,
                                  const std::optional<glm::vec3>& mag, float dt) override {
    const double period = sample_period(dt);
    if (!ahrs_) {
      ahrs_.emplace(make(period));
    } else {
      ahrs_->set_sample_period(period);
    }
    const dvec3 gyro(g), accel(acc);
    const bool ok = mag ? ahrs_->update(gyro, accel, dvec3(*mag)) : ahrs_->update_imu(gyro, accel);
    if (!ok) return std::nullopt;
    return to_bridge_frame(ahrs_->orientation());
  }
  void reset() override { ahrs_.reset(); }

 private:
  Ahrs make(double period) const;
  double a_;
  double b_;
  std::optional<Ahrs> ahrs_;
};

template <>
MadgwickAhrs AhrsFilter<MadgwickAhrs>::make(double period) const {
  return MadgwickAhrs(period, a_);
}
template <>
MahonyAhrs AhrsFilter<MahonyAhrs>::make(double period) const {
  return MahonyAhrs(period, a_, b_);
}

class FusionAhrsFilter final : public OrientationFilter {
 public:
  explicit FusionAhrsFilter(const imu::FusionAhrs& p)
      : ahrs_(FusionAhrsSettings{EarthConvention::Ned, p.gain, p.gyroscope_range,
                                 p.acceleration_rejection, p.magnetic_rejection, 1000}) {}

  std::optional<glm::quat> update(const glm::vec3& g, const glm::vec3& acc,
                                  const std::optional<glm::vec3>& mag, float dt) override {
    const float period = dt > 0.0f && dt < 0.1f ? dt : 0.01f;
    const glm::vec3 dps = g * 57.2957763671875f;
    if (mag) {
      ahrs_.update(dps, acc, *mag, period);
    } else {
      ahrs_.update_no_magnetometer(dps, acc, period);
    }
    const glm::quat& r = ahrs_.quaternion();
    glm::quat q(r.w, -r.x, r.z, r.y);
    if (has_nan(q)) q = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // A half turn about X in front: (q.w, −q.z, q.y, −q.x) as (x, y, z, w).
    return glm::quat(-q.x, q.w, -q.z, q.y);
  }
  void reset() override { ahrs_.reset(); }

 private:
  FusionAhrs ahrs_;
};

}  // namespace

std::unique_ptr<OrientationFilter> make_orientation_filter(
    const ar_driver_utils::ImuFilterType& type) {
  return std::visit(
      [](const auto& v) -> std::unique_ptr<OrientationFilter> {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, imu::Plain>) {
          return std::make_unique<PlainFilter>();
        } else if constexpr (std::is_same_v<V, imu::Madgwick>) {
          return std::make_unique<AhrsFilter<MadgwickAhrs>>(v.beta, 0.0);
        } else if constexpr (std::is_same_v<V, imu::Mahony>) {
          return std::make_unique<AhrsFilter<MahonyAhrs>>(v.kp, v.ki);
        } else {
          return std::make_unique<FusionAhrsFilter>(v);
        }
      },
      static_cast<const std::variant<imu::Plain, imu::Madgwick, imu::Mahony, imu::FusionAhrs>&>(
          type));
}

}  // namespace ar_bridge
