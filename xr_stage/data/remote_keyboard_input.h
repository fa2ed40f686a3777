#pragma once
// Keys relayed from the UI link, fed into the engine's keyboard state.

#include <set>
#include <utility>
#include <vector>

#include "engine/input/key_code.h"

namespace xr_stage::data {

struct RemoteKeyboardInput {
  /// Key events not yet applied, oldest first: the key and whether it went down.
  std::vector<std::pair<engine::input::KeyCode, bool>> events;
  /// Keys the UI link reports as held.
  std::set<engine::input::KeyCode> held_keys;
};

}  // namespace xr_stage::data
