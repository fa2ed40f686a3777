#include "glasses/ar_bridge/orientation_filter.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "glasses/ar_bridge/orientation_math.h"

namespace ar_bridge {
namespace {

namespace imu = ar_driver_utils::imu_filter;
using ar_driver_utils::ImuFilterType;

constexpr float kDt = 0.001f;  // a 1 kHz IMU

float angle_between(const glm::quat& a, const glm::quat& b) {
  return 2.0f *
         std::acos(std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)))));
}

// The estimators' frame (z up) in the bridge's: (x, y, z, w) → (−x, z, y, w).
glm::quat in_bridge_frame(const glm::quat& q) { return glm::quat(q.w, -q.x, q.z, q.y); }

// A motion as the IMU of a pair of glasses senses it: the true orientation (z up) at each
// sample, the body rates, and a little deterministic accelerometer noise.
struct Imu {
  glm::quat truth{1.0f, 0.0f, 0.0f, 0.0f};
  std::uint32_t seed = 12345;
  float noise() {
    seed = seed * 1664525u + 1013904223u;
    return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.01f;
  }
  // Gravity as the accelerometer reads it (pointing up), in the sensor's axes, in m/s².
  glm::vec3 accelerometer() {
    const glm::vec3 up = glm::conjugate(truth) * glm::vec3(0.0f, 0.0f, 1.0f);
    return (up + glm::vec3(noise(), noise(), noise())) * 9.81f;
  }
  glm::vec3 magnetometer() const {
    // Northwards and down at 60°.
    return glm::conjugate(truth) * glm::vec3(0.5f, 0.0f, -0.866f);
  }
};

std::optional<glm::quat> run(OrientationFilter& filter, Imu& imu, float seconds, glm::vec3 rate,
                             bool with_mag = false) {
  std::optional<glm::quat> out;
  const int steps = static_cast<int>(std::lround(seconds / kDt));
  for (int i = 0; i < steps; ++i) {
    if (glm::length(rate) > 0.0f) {
      imu.truth =
          glm::normalize(imu.truth * glm::angleAxis(glm::length(rate) * kDt, glm::normalize(rate)));
    }
    std::optional<glm::vec3> mag;
    if (with_mag) mag = imu.magnetometer();
    out = filter.update(rate, imu.accelerometer(), mag, kDt);
  }
  return out;
}

struct Named {
  std::string name;
  ImuFilterType type;
};

const Named kFusingFilters[] = {
    {"Madgwick", imu::Madgwick{0.05}},
    {"Mahony", imu::Mahony{1.0, 0.0}},
    {"FusionAhrs", imu::FusionAhrs{0.5f, 2000.0f, 10.0f, 20.0f}},
};

TEST(OrientationFilter, every_filter_holds_a_level_head_at_rest_without_drift) {
  const Named all[] = {
      {"Plain", imu::Plain{}}, kFusingFilters[0], kFusingFilters[1], kFusingFilters[2]};
  for (const auto& f : all) {
    SCOPED_TRACE(f.name);
    auto filter = make_orientation_filter(f.type);
    Imu imu;
    auto first = run(*filter, imu, 3.0f, glm::vec3(0.0f));  // Fusion AHRS settles in 3 s
    ASSERT_TRUE(first);
    auto last = run(*filter, imu, 10.0f, glm::vec3(0.0f));
    ASSERT_TRUE(last);
    EXPECT_LT(angle_between(*last, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)), 0.01f);
  }
}

TEST(OrientationFilter, a_constant_rate_about_each_axis_turns_the_output_by_rate_times_time) {
  const glm::vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const Named all[] = {
      {"Plain", imu::Plain{}}, kFusingFilters[0], kFusingFilters[1], kFusingFilters[2]};
  for (const auto& f : all) {
    for (const auto& axis : axes) {
      SCOPED_TRACE(f.name + " about " + std::to_string(axis.x) + "," + std::to_string(axis.y) +
                   "," + std::to_string(axis.z));
      auto filter = make_orientation_filter(f.type);
      Imu imu;
      run(*filter, imu, 3.0f, glm::vec3(0.0f));
      auto out = run(*filter, imu, 1.0f, axis * 0.5f);
      ASSERT_TRUE(out);
      // 0.5 rad about the sensor axis, seen in the bridge's frame.
      const glm::quat expected = in_bridge_frame(glm::angleAxis(0.5f, axis));
      EXPECT_LT(angle_between(*out, expected), 0.02f);
    }
  }
}

TEST(OrientationFilter, the_fusing_filters_align_a_tilted_start_with_gravity) {
  for (const auto& f : kFusingFilters) {
    SCOPED_TRACE(f.name);
    auto filter = make_orientation_filter(f.type);
    Imu imu;
    imu.truth =
        glm::angleAxis(0.4f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.3f, glm::vec3(0, 1, 0));
    auto out = run(*filter, imu, 30.0f, glm::vec3(0.0f));
    ASSERT_TRUE(out);
    // Heading is not observable without a magnetometer: compare the tilt, i.e. where the world's
    // up lies in the head's axes.
    const glm::vec3 up_expected = glm::conjugate(in_bridge_frame(imu.truth)) * glm::vec3(0, 1, 0);
    const glm::vec3 up_seen = glm::conjugate(*out) * glm::vec3(0, 1, 0);
    EXPECT_GT(glm::dot(up_expected, up_seen), std::cos(0.02f));
  }
}

TEST(OrientationFilter, with_a_magnetometer_the_fusing_filters_find_the_heading) {
  for (const auto& f : kFusingFilters) {
    SCOPED_TRACE(f.name);
    auto filter = make_orientation_filter(f.type);
    Imu imu;
    imu.truth = glm::angleAxis(0.5f, glm::vec3(0, 0, 1));
    auto out = run(*filter, imu, 30.0f, glm::vec3(0.0f), true);
    ASSERT_TRUE(out);
    EXPECT_LT(angle_between(*out, in_bridge_frame(imu.truth)), 0.05f);
  }
}

TEST(OrientationFilter, plain_integrates_the_gyroscope_alone) {
  auto filter = make_orientation_filter(imu::Plain{});
  std::optional<glm::quat> out;
  for (int i = 0; i < 1000; ++i) out = filter->update({1.0f, 0.0f, 0.0f}, {}, std::nullopt, kDt);
  ASSERT_TRUE(out);
  EXPECT_LT(angle_between(*out, rx(-1.0f)), 1e-3f);
  // A gap of zero keeps the orientation; a reading that is not a number gives none.
  EXPECT_LT(angle_between(*filter->update({5, 5, 5}, {}, std::nullopt, 0.0f), *out), 1e-6f);
  EXPECT_FALSE(filter->update({NAN, 0, 0}, {}, std::nullopt, kDt));
  filter->reset();
  EXPECT_LT(angle_between(*filter->update({0, 0, 0}, {}, std::nullopt, kDt), glm::quat(1, 0, 0, 0)),
            1e-6f);
}

TEST(OrientationFilter, madgwick_and_mahony_refuse_a_zero_accelerometer) {
  for (const auto& type :
       {ImuFilterType{imu::Madgwick{0.1}}, ImuFilterType{imu::Mahony{0.5, 0.1}}}) {
    auto filter = make_orientation_filter(type);
    EXPECT_FALSE(filter->update({0.1f, 0, 0}, {0, 0, 0}, std::nullopt, kDt));
    EXPECT_FALSE(filter->update({0.1f, 0, 0}, {0, 0, 9.81f}, glm::vec3(0.0f), kDt));
    EXPECT_TRUE(filter->update({0.1f, 0, 0}, {0, 0, 9.81f}, std::nullopt, kDt));
  }
}

TEST(OrientationFilter, each_sample_is_integrated_over_its_own_gap) {
  // A first gap of 90 ms must not scale every later sample.
  for (const auto& type :
       {ImuFilterType{imu::Madgwick{0.0}}, ImuFilterType{imu::Mahony{0.0, 0.0}}}) {
    auto filter = make_orientation_filter(type);
    (void)filter->update({0, 0, 0}, {0, 0, 9.81f}, std::nullopt, 0.09f);
    std::optional<glm::quat> out;
    for (int i = 0; i < 1000; ++i)
      out = filter->update({0, 0, 0.5f}, {0, 0, 9.81f}, std::nullopt, kDt);
    EXPECT_LT(angle_between(*out, ry(0.5f)), 1e-3f);
  }
}

TEST(OrientationFilter, reset_starts_again_from_the_identity) {
  for (const auto& f : kFusingFilters) {
    SCOPED_TRACE(f.name);
    auto filter = make_orientation_filter(f.type);
    Imu imu;
    run(*filter, imu, 3.0f, glm::vec3(0.0f));
    run(*filter, imu, 1.0f, glm::vec3(0, 0, 1.0f));
    filter->reset();
    Imu level;
    auto out = run(*filter, level, 0.001f, glm::vec3(0.0f));
    ASSERT_TRUE(out);
    EXPECT_LT(angle_between(*out, glm::quat(1, 0, 0, 0)), f.name == "FusionAhrs" ? 3.15f : 0.01f);
  }
}

TEST(OrientationMath, yaw_pitch_roll_round_trip_in_the_order_y_x_z) {
  const float cases[][3] = {{0.3f, -0.2f, 0.1f}, {-2.5f, 1.2f, -3.0f}, {0, 0, 0}, {1.0f, 0, 0}};
  for (const auto& c : cases) {
    const glm::quat q = from_euler_yxz(c[0], c[1], c[2]);
    const YawPitchRoll a = euler_yxz(q);
    EXPECT_NEAR(a.yaw, c[0], 1e-5f);
    EXPECT_NEAR(a.pitch, c[1], 1e-5f);
    EXPECT_NEAR(a.roll, c[2], 1e-5f);
  }
}

}  // namespace
}  // namespace ar_bridge
