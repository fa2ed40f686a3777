#include "shared/test_support/captured_stdout.h"
#include "xr_stage/data/remote_keyboard_input.h"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace xr_stage::data {
namespace {

using engine::input::KeyCode;
using Events = std::vector<std::pair<KeyCode, bool>>;

TEST(RemoteKeyboardInput, presses_and_releases_are_queued_once_per_change) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, bool>> keys;
    Events events;
    std::set<KeyCode> held;
  };
  const std::vector<Case> cases = {
      {"press, repeat, release",
       {{"KeyW", true}, {"KeyW", true}, {"KeyW", false}},
       {{KeyCode::KeyW, true}, {KeyCode::KeyW, false}},
       {}},
      {"release without press", {{"KeyW", false}}, {}, {}},
      {"two keys held",
       {{"ShiftLeft", true}, {"KeyA", true}},
       {{KeyCode::ShiftLeft, true}, {KeyCode::KeyA, true}},
       {KeyCode::ShiftLeft, KeyCode::KeyA}},
      // JSON escapes inside the name are decoded, as in the saved key bindings.
      {"escaped name", {{"Key\\u0057", true}}, {{KeyCode::KeyW, true}}, {KeyCode::KeyW}},
      {"names are case-sensitive", {{"keyw", true}, {"W", true}}, {}, {}},
      {"an unnamed key is no name", {{"Unidentified", true}}, {}, {}},
      // A quote in the name cannot turn it into some other JSON text.
      {"quote inside", {{"KeyW\" ", true}, {"KeyW\",\"KeyA", true}}, {}, {}},
      {"empty", {{"", true}}, {}, {}},
  };
  for (const auto& c : cases) {
    RemoteKeyboardInput input;
    ::test_support::capture_stdout();
    for (const auto& [name, pressed] : c.keys) parse_remote_key(input, name, pressed);
    (void)::test_support::captured_stdout();
    EXPECT_EQ(input.events, c.events) << c.name;
    EXPECT_EQ(input.held_keys, c.held) << c.name;
  }
}

TEST(RemoteKeyboardInput, an_unknown_key_is_reported_without_its_text) {
  RemoteKeyboardInput input;
  ::test_support::capture_stdout();
  parse_remote_key(input, "hunter2", true);
  const std::string out = ::test_support::captured_stdout();
  EXPECT_EQ(out, "Unknown remote keyboard key: (7 bytes, not shown)\n");
  EXPECT_TRUE(input.events.empty());
}

TEST(RemoteKeyboardInput, a_press_and_release_applied_together_are_seen_this_frame_but_not_held) {
  RemoteKeyboardInput input;
  engine::input::ButtonInput<KeyCode> keys;
  parse_remote_key(input, "KeyW", true);
  apply_remote_keyboard_input(input, keys);
  EXPECT_TRUE(keys.pressed(KeyCode::KeyW));
  EXPECT_TRUE(input.events.empty());

  keys.clear();  // the next frame
  parse_remote_key(input, "KeyM", true);
  parse_remote_key(input, "KeyM", false);
  apply_remote_keyboard_input(input, keys);
  EXPECT_TRUE(keys.just_pressed(KeyCode::KeyM));
  EXPECT_TRUE(keys.just_released(KeyCode::KeyM));
  EXPECT_FALSE(keys.pressed(KeyCode::KeyM));
  EXPECT_TRUE(keys.pressed(KeyCode::KeyW));
}

TEST(RemoteKeyboardInput, keys_held_when_the_link_drops_are_released) {
  RemoteKeyboardInput input;
  engine::input::ButtonInput<KeyCode> keys;
  parse_remote_key(input, "KeyW", true);
  parse_remote_key(input, "ShiftLeft", true);
  apply_remote_keyboard_input(input, keys);

  release_held_remote_keys(input);
  apply_remote_keyboard_input(input, keys);
  EXPECT_TRUE(keys.get_pressed().empty());
  EXPECT_TRUE(input.held_keys.empty());
  // After the link is back, the next press counts again.
  parse_remote_key(input, "KeyW", true);
  EXPECT_EQ(input.events, (Events{{KeyCode::KeyW, true}}));
}

}  // namespace
}  // namespace xr_stage::data
