#include <string>

#include <gtest/gtest.h>

#include "shared/common_kox/json/json.h"
#include "xr_stage/data/input_controller.h"

namespace json = common_kox::json;
using engine::input::KeyCode;
using engine::input::MouseButton;
using xr_stage::data::InputController;
using xr_stage::data::InputControllerAction;

namespace {

constexpr std::string_view kDefaultFile = R"({
  "key_bindings": {
    "Forward": [
      "KeyW"
    ],
    "Back": [
      "KeyS"
    ],
    "Left": [
      "KeyA"
    ],
    "Right": [
      "KeyD"
    ],
    "Up": [
      "KeyE"
    ],
    "Down": [
      "KeyQ"
    ],
    "Run": [
      "ShiftLeft"
    ],
    "Recenter": [
      "KeyR"
    ],
    "StartCalibration": [
      "Space"
    ],
    "CurvatureIncrease": [
      "KeyC"
    ],
    "CurvatureDecrease": [
      "KeyV"
    ],
    "SyncDisplaysPositions": [
      "KeyP"
    ],
    "ToggleMenu": [
      "ControlLeft",
      "KeyM"
    ],
    "ToggleAppsDrawer": [
      "ControlLeft",
      "KeyN"
    ]
  },
  "mouse_key_grab_to_move": "Left",
  "mouse_key_grab_to_rotate": "Right",
  "sensitivity": 1.0,
  "rotation_sensitivity": 0.02,
  "walk_speed": 5.0,
  "run_speed": 15.0
})";

// The rest of a valid record after "key_bindings".
constexpr std::string_view kTail =
    R"("mouse_key_grab_to_move":"Left","mouse_key_grab_to_rotate":"Right","sensitivity":1.0,)"
    R"("rotation_sensitivity":0.02,"walk_speed":5.0,"run_speed":15.0)";

std::string with_bindings(std::string_view bindings) {
  return "{\"key_bindings\":" + std::string(bindings) + "," + std::string(kTail) + "}";
}

TEST(InputController, default_file_is_byte_exact) {
  EXPECT_EQ(json::to_json(InputController{}, json::Style::Pretty), kDefaultFile);
  auto back = json::from_json<InputController>(kDefaultFile);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, InputController{});
}

TEST(InputController, every_action_has_its_default_chord) {
  struct Case {
    InputControllerAction action;
    const char* name;
    const char* chord;
  };
  const Case cases[] = {
      {InputControllerAction::Forward, "Forward", R"(["KeyW"])"},
      {InputControllerAction::Back, "Back", R"(["KeyS"])"},
      {InputControllerAction::Left, "Left", R"(["KeyA"])"},
      {InputControllerAction::Right, "Right", R"(["KeyD"])"},
      {InputControllerAction::Up, "Up", R"(["KeyE"])"},
      {InputControllerAction::Down, "Down", R"(["KeyQ"])"},
      {InputControllerAction::Run, "Run", R"(["ShiftLeft"])"},
      {InputControllerAction::Recenter, "Recenter", R"(["KeyR"])"},
      {InputControllerAction::StartCalibration, "StartCalibration", R"(["Space"])"},
      {InputControllerAction::CurvatureIncrease, "CurvatureIncrease", R"(["KeyC"])"},
      {InputControllerAction::CurvatureDecrease, "CurvatureDecrease", R"(["KeyV"])"},
      {InputControllerAction::SyncDisplaysPositions, "SyncDisplaysPositions", R"(["KeyP"])"},
      {InputControllerAction::ToggleMenu, "ToggleMenu", R"(["ControlLeft","KeyM"])"},
      {InputControllerAction::ToggleAppsDrawer, "ToggleAppsDrawer", R"(["ControlLeft","KeyN"])"},
  };
  const InputController defaults;
  ASSERT_EQ(defaults.key_bindings.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(static_cast<std::size_t>(c.action), i);
    EXPECT_EQ(json::to_json(c.action), "\"" + std::string(c.name) + "\"");
    EXPECT_EQ(json::to_json(xr_stage::data::default_bindings(c.action)), c.chord) << c.name;
    EXPECT_EQ(json::to_json(defaults.key_bindings.at(c.action)), c.chord) << c.name;
  }
  EXPECT_EQ(defaults.mouse_key_grab_to_move, MouseButton::Left);
  EXPECT_EQ(defaults.mouse_key_grab_to_rotate, MouseButton::Right);
}

TEST(InputController, completion_adds_only_missing_actions) {
  auto loaded = json::from_json<InputController>(
      with_bindings(R"({"Forward":[],"Back":["KeyI"],"Run":["ShiftRight","KeyB"]})"));
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ(loaded->key_bindings.size(), 3u);
  EXPECT_TRUE(loaded->add_missing_default_bindings());
  EXPECT_EQ(loaded->key_bindings.size(), 14u);
  // Stored chords stay, an empty one included.
  EXPECT_TRUE(loaded->key_bindings.at(InputControllerAction::Forward).empty());
  EXPECT_EQ(loaded->key_bindings.at(InputControllerAction::Back),
            std::vector<KeyCode>{KeyCode::KeyI});
  EXPECT_EQ(loaded->key_bindings.at(InputControllerAction::Run),
            (std::vector<KeyCode>{KeyCode::ShiftRight, KeyCode::KeyB}));
  EXPECT_EQ(loaded->key_bindings.at(InputControllerAction::ToggleAppsDrawer),
            (std::vector<KeyCode>{KeyCode::ControlLeft, KeyCode::KeyN}));
  EXPECT_FALSE(loaded->add_missing_default_bindings());

  auto empty = json::from_json<InputController>(with_bindings("{}"));
  ASSERT_TRUE(empty) << empty.error().text;
  EXPECT_TRUE(empty->add_missing_default_bindings());
  EXPECT_EQ(*empty, InputController{});
  EXPECT_FALSE(InputController{}.add_missing_default_bindings());
}

TEST(InputController, reading_rules) {
  struct Case {
    std::string text;
    const char* error;  // empty: reads
  };
  const Case cases[] = {
      {"{\"comment\":\"x\"," + std::string(kDefaultFile.substr(1)), ""},
      {with_bindings(R"({"Forward":["KeyW"],"Forward":["KeyI"]})"), ""},
      {with_bindings(R"({"Forward":["keyw"]})"), "unknown variant `keyw`, expected one of "},
      {with_bindings(R"({"Jump":["Space"]})"), "unknown variant `Jump`, expected one of `Forward`"},
      {with_bindings(R"({"Forward":"KeyW"})"),
       "invalid type: string \"KeyW\", expected a sequence"},
      {R"({"key_bindings":{},"mouse_key_grab_to_move":"Left","mouse_key_grab_to_rotate":"Right",)"
       R"("sensitivity":1.0,"rotation_sensitivity":0.02,"walk_speed":5.0})",
       "missing field `run_speed` at line 1 column 149"},
      {R"({"key_bindings":{},"walk_speed":5.0,"walk_speed":5.0})",
       "duplicate field `walk_speed` at line 1 column 49"},
      {R"({"key_bindings":{},"mouse_key_grab_to_move":"Sideways"})",
       "unknown variant `Sideways`, expected one of `Left`, `Right`, `Middle`, `Back`, `Forward`, "
       "`Other`"},
      {R"({"key_bindings":{},"mouse_key_grab_to_move":{"Other":-1}})",
       "invalid value: integer `-1`, expected u16"},
      {R"([{},"Left","Right",1.0,0.02,5.0,15.0])", ""},
      {R"([{},"Left","Right",1.0,0.02,5.0])",
       "invalid length 6, expected struct InputController with 7 elements"},
      {R"([{},"Left","Right",1.0,0.02,5.0,15.0,1])", "trailing characters"},
      {with_bindings("{}").replace(with_bindings("{}").find("0.02"), 4, "null"),
       "invalid type: null, expected f32"},
  };
  for (const auto& c : cases) {
    auto read = json::from_json<InputController>(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(read) << c.text << ": " << read.error().text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text.rfind(c.error, 0), 0u) << c.text << ": " << read.error().text;
    }
  }
}

TEST(InputController, later_repeated_action_wins_and_extras_are_dropped_on_write) {
  auto read = json::from_json<InputController>(
      "{\"comment\":\"x\",\"key_bindings\":{\"Forward\":[\"KeyW\"],\"Forward\":[\"KeyI\"]}," +
      std::string(kTail) + "}");
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->key_bindings.at(InputControllerAction::Forward),
            std::vector<KeyCode>{KeyCode::KeyI});
  EXPECT_EQ(json::to_json(*read), with_bindings(R"({"Forward":["KeyI"]})"));
}

TEST(InputController, unusual_buttons_and_keys_round_trip) {
  InputController c;
  c.mouse_key_grab_to_move = MouseButton::other(8);
  c.key_bindings[InputControllerAction::Up] = {
      KeyCode::unidentified(engine::input::NativeKeyCode::xkb(191)), KeyCode::F35};
  const auto text = json::to_json(c);
  EXPECT_NE(text.find(R"("Up":[{"Unidentified":{"Xkb":191}},"F35"])"), std::string::npos);
  EXPECT_NE(text.find(R"("mouse_key_grab_to_move":{"Other":8})"), std::string::npos);
  auto back = json::from_json<InputController>(text);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, c);
  EXPECT_EQ(json::to_json(*back), text);
}

}  // namespace

namespace {

using Keys = engine::input::ButtonInput<KeyCode>;
using xr_stage::data::KeyBindings;

// One frame's keyboard: the keys pressed in earlier frames are held, `now` go down this frame,
// `tapped` go down and up again within it, and then `let_go` (held before) go up.
Keys frame(std::initializer_list<KeyCode> earlier, std::initializer_list<KeyCode> now,
           std::initializer_list<KeyCode> tapped = {}, std::initializer_list<KeyCode> let_go = {}) {
  Keys keys;
  for (const auto k : earlier) keys.press(k);
  keys.clear();
  for (const auto k : now) keys.press(k);
  for (const auto k : tapped) keys.press(k), keys.release(k);
  for (const auto k : let_go) keys.release(k);
  return keys;
}

}  // namespace

TEST(InputController, a_chord_fires_once_on_the_frame_its_last_key_goes_down) {
  const auto bindings = xr_stage::data::default_key_bindings();
  const auto menu = InputControllerAction::ToggleMenu;
  struct Case {
    const char* what;
    Keys keys;
    bool pressed;
    bool held;
  };
  const Case cases[] = {
      {"control then M", frame({KeyCode::ControlLeft}, {KeyCode::KeyM}), true, true},
      {"M then control", frame({KeyCode::KeyM}, {KeyCode::ControlLeft}), true, true},
      {"both kept held", frame({KeyCode::ControlLeft, KeyCode::KeyM}, {}), false, true},
      {"M alone", frame({}, {KeyCode::KeyM}), false, false},
      {"right control is another key", frame({KeyCode::ControlRight}, {KeyCode::KeyM}), false,
       false},
      {"M tapped between two frames", frame({KeyCode::ControlLeft}, {}, {KeyCode::KeyM}), true,
       false},
      {"the whole chord tapped between two frames",
       frame({}, {}, {KeyCode::ControlLeft, KeyCode::KeyM}), true, false},
      {"control let go in the frame M was tapped",
       frame({KeyCode::ControlLeft}, {}, {KeyCode::KeyM}, {KeyCode::ControlLeft}), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xr_stage::data::bindings_pressed(bindings, menu, c.keys), c.pressed) << c.what;
    EXPECT_EQ(xr_stage::data::bindings_held(bindings, menu, c.keys), c.held) << c.what;
  }
}

TEST(InputController, an_empty_or_missing_chord_is_neither_pressed_nor_held) {
  KeyBindings bindings{{InputControllerAction::Forward, {}}};
  const auto keys = frame({KeyCode::KeyW}, {KeyCode::KeyS});
  for (const auto action : {InputControllerAction::Forward, InputControllerAction::Run}) {
    EXPECT_FALSE(xr_stage::data::bindings_pressed(bindings, action, keys));
    EXPECT_FALSE(xr_stage::data::bindings_held(bindings, action, keys));
  }
  EXPECT_EQ(xr_stage::data::action_bindings(bindings, InputControllerAction::Forward),
            std::vector<KeyCode>{});
  EXPECT_EQ(xr_stage::data::action_bindings(bindings, InputControllerAction::Run), std::nullopt);
}
