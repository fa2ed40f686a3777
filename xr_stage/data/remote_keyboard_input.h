#pragma once
// Keys relayed from the UI link, fed into the engine's keyboard state.

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"

namespace xr_stage::data {

struct RemoteKeyboardInput {
  /// Key events not yet applied, oldest first: the key and whether it went down.
  std::vector<std::pair<engine::input::KeyCode, bool>> events;
  /// Keys the UI link reports as held.
  std::set<engine::input::KeyCode> held_keys;
};

/// One key of the UI's keyboard pad, named as the engine names keys ("KeyW"): a press of a key
/// not held yet, or a release of a held one, is queued; repeats and stray releases are not. An
/// unknown name is reported without its text, which may be what the user typed.
void parse_remote_key(RemoteKeyboardInput& input, std::string_view name, bool pressed);

/// Applies the queued events to the keyboard state in order, leaving the queue empty.
void apply_remote_keyboard_input(RemoteKeyboardInput& input,
                                 engine::input::ButtonInput<engine::input::KeyCode>& keys);

/// The link is gone, so the releases of the held keys will not come: queues a release for each
/// and forgets them, so that no key stays down (and the camera walking) for good.
void release_held_remote_keys(RemoteKeyboardInput& input);

}  // namespace xr_stage::data
