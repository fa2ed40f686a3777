#pragma once
// The gap between basic-mode panels in world units, meaningful from 0 up; not saved.

namespace xr_stage::data {

struct BasicModeGap {
  float value = 0.1f;
};

}  // namespace xr_stage::data
