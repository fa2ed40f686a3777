#pragma once
// Live, unsaved state of the connected glasses. The glasses bridge and the settings window give
// it its fields; at start it is inserted in its initial state.

namespace xr_stage::data {

struct GlassStateRuntime {};

}  // namespace xr_stage::data
