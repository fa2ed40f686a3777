#pragma once
// The controller's name for the shared component of what it moves.

#include "xr_stage/data/input_controllable_entity.h"

namespace xr_stage::stage_plugins::input_controller {

using data::InputControllableEntity;

}  // namespace xr_stage::stage_plugins::input_controller
