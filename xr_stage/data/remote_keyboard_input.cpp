#include "xr_stage/data/remote_keyboard_input.h"

#include <string>

#include <fmt/format.h>

#include "shared/common_kox/console.h"
#include "shared/common_kox/json/json.h"
#include "xr_stage/data/input_json.h"

namespace xr_stage::data {

void parse_remote_key(RemoteKeyboardInput& input, std::string_view name, bool pressed) {
  // Read as the JSON string of a key name, the form key bindings are saved in; an unnamed key
  // needs the object form and so is never taken from here.
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.append("\"").append(name).append("\"");
  const auto key = common_kox::json::from_json<engine::input::KeyCode>(quoted);
  if (!key || key->code() == engine::input::KeyCode::Unidentified) {
    common_kox::print_line(
        fmt::format("Unknown remote keyboard key: ({} bytes, not shown)", name.size()));
    return;
  }
  if (pressed) {
    if (input.held_keys.insert(*key).second) input.events.emplace_back(*key, true);
  } else if (input.held_keys.erase(*key) != 0) {
    input.events.emplace_back(*key, false);
  }
}

void apply_remote_keyboard_input(RemoteKeyboardInput& input,
                                 engine::input::ButtonInput<engine::input::KeyCode>& keys) {
  for (const auto& [key, pressed] : input.events) {
    if (pressed) {
      keys.press(key);
    } else {
      keys.release(key);
    }
  }
  input.events.clear();
}

void release_held_remote_keys(RemoteKeyboardInput& input) {
  for (const auto& key : input.held_keys) input.events.emplace_back(key, false);
  input.held_keys.clear();
}

}  // namespace xr_stage::data
