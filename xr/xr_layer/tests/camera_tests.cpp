#include "xr/xr_layer/camera.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace xr_layer {
namespace {

constexpr float kQuarter = 0.78539816f;  // 45° in radians

TEST(XrProjectionMatrix, symmetric_view_gives_an_infinite_reverse_depth_projection) {
  const glm::mat4 m = projection_from_fov({-kQuarter, kQuarter, kQuarter, -kQuarter}, 0.1f);
  const glm::mat4 expected(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 0, -1),
                           glm::vec4(0, 0, 0.1f, 0));
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected[c][r], 1e-6f) << c << "," << r;
  }
  const auto depth = [&](float z) {
    const glm::vec4 clip = m * glm::vec4(0, 0, z, 1);
    return clip.z / clip.w;
  };
  EXPECT_NEAR(depth(-0.1f), 1.0f, 1e-6f);
  EXPECT_LT(depth(-1000.0f), 0.001f);
  EXPECT_NEAR((XrProjection{m, 0.1f}.far()), 0.1f, 1e-6f);
}

TEST(XrProjectionMatrix, asymmetric_and_far_cases_follow_their_formulas) {
  const glm::mat4 asym = projection_from_fov({-0.9f, 0.7f, 0.5f, -0.5f}, 0.1f);
  const float expected = (std::tan(-0.9f) + std::tan(0.7f)) / (std::tan(0.7f) - std::tan(-0.9f));
  EXPECT_NEAR(asym[2][0], expected, 1e-6f);
  EXPECT_LT(asym[2][0], 0.0f);
  const glm::mat4 finite = projection_from_fov({-kQuarter, kQuarter, kQuarter, -kQuarter}, -3.0f);
  EXPECT_NEAR(finite[2][2], 1.0f / (-1.0f + 3.0f), 1e-6f);
  EXPECT_NEAR(finite[3][2], -3.0f / (-1.0f + 3.0f), 1e-6f);
}

TEST(XrProjectionMatrix, engine_matrix_turns_y_down_and_depth_forward) {
  const glm::mat4 m =
      engine_clip_from_view(projection_from_fov({-kQuarter, kQuarter, kQuarter, -kQuarter}, 0.1f));
  const glm::vec4 near = m * glm::vec4(0, 0.05f, -0.1f, 1);
  EXPECT_NEAR(near.z / near.w, 0.0f, 1e-6f);  // the near plane is depth 0
  EXPECT_LT(near.y / near.w, 0.0f);           // up in view space is up on screen (y down)
  const glm::vec4 far = m * glm::vec4(0, 0, -1000.0f, 1);
  EXPECT_GT(far.z / far.w, 0.999f);
}

TEST(XrOrientationRule, zero_is_identity_and_only_clearly_off_lengths_are_normalised) {
  struct Case {
    glm::vec4 in;  // x y z w
    glm::quat out;
  };
  const float a = std::sqrt(1.0001f) / 2.0f;
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, glm::quat(1, 0, 0, 0)},
      {{0, 0, 0, 2}, glm::quat(1, 0, 0, 0)},
      {{a, a, a, a}, glm::quat(a, a, a, a)},  // squared length 1.0001: used as it is
  };
  for (const auto& c : cases) {
    const glm::quat q = orientation_rule(c.in.x, c.in.y, c.in.z, c.in.w);
    EXPECT_FLOAT_EQ(q.w, c.out.w);
    EXPECT_FLOAT_EQ(q.x, c.out.x);
    EXPECT_FLOAT_EQ(q.y, c.out.y);
    EXPECT_FLOAT_EQ(q.z, c.out.z);
  }
}

}  // namespace
}  // namespace xr_layer
