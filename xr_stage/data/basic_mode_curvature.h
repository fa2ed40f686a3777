#pragma once
// The curvature of the basic-mode grid, meaningful in [0, 1]; not saved.

namespace xr_stage::data {

struct BasicModeCurvature {
  float value = 0.0f;
};

}  // namespace xr_stage::data
