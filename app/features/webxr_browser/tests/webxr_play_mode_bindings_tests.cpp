// The play-mode bindings: tolerant reading of the stored record, the page's form, the bound key
// set, and the key table.
#include <gtest/gtest.h>

#include <Qt>

#include "app/features/webxr_browser/webxr_play_mode_bindings.h"

namespace app::features::webxr_browser {
namespace {

using Keys = WebxrPlayModeBindings::Keys;
using Buttons = WebxrPlayModeBindings::Buttons;

WebxrPlayModeBindings read(const char* json) {
  auto b = WebxrPlayModeBindings::fromJsonString(QString::fromUtf8(json));
  EXPECT_TRUE(b) << json;
  return b ? *b : WebxrPlayModeBindings{};
}

TEST(WebxrPlayModeBindings, stored_lists_are_read_tolerantly_field_by_field) {
  EXPECT_EQ(read(R"({"forwardKeys":[]})").forwardKeys, Keys{});
  EXPECT_EQ(read(R"({"forwardKeys":"KeyW"})").forwardKeys, (Keys{"KeyW", "ArrowUp"}));
  EXPECT_EQ(read(R"({"triggerMouseButtons":["2",5,1,"left",2.0,true]})").triggerMouseButtons,
            (Buttons{2, 1}));
  const auto b = read(R"({"aButtonKeys":["KeyX",3,"Digit1"]})");
  EXPECT_EQ(b.aButtonKeys, (Keys{"KeyX", "Digit1"}));
  EXPECT_EQ(WebxrDomKey::label("Digit1"), "Digit1");
  EXPECT_EQ(b.bButtonKeys, Keys{"KeyZ"});
  EXPECT_FALSE(WebxrPlayModeBindings::fromJsonString("[]"));
  EXPECT_FALSE(WebxrPlayModeBindings::fromJsonString("{"));
}

TEST(WebxrPlayModeBindings, round_trips_through_its_stored_form_in_field_order) {
  const auto edited = WebxrPlayModeBindings{}
                          .withKeys("triggerKeys", {"KeyE", "KeyR"})
                          .withButtons("aButtonMouseButtons", {1});
  const QString text = edited.toJsonString();
  EXPECT_TRUE(text.startsWith(R"({"forwardKeys":["KeyW","ArrowUp"],"backwardKeys":)"))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(R"("thumbstickPressMouseButtons":[],"thumbrestMouseButtons":[]})"));
  EXPECT_EQ(read(text.toUtf8().constData()), edited);
}

TEST(WebxrPlayModeBindings, all_key_codes_of_the_defaults_are_listed_once_in_order) {
  EXPECT_EQ(WebxrPlayModeBindings{}.allKeyCodes(),
            QStringList({"KeyW",        "ArrowUp",      "KeyS",       "ArrowDown", "KeyA",
                         "ArrowLeft",   "KeyD",         "ArrowRight", "ShiftLeft", "ShiftRight",
                         "ControlLeft", "ControlRight", "AltLeft",    "AltRight",  "KeyQ",
                         "KeyC",        "Space",        "KeyX",       "KeyZ",      "KeyT",
                         "Enter",       "KeyG",         "Tab"}));
  const auto twice = WebxrPlayModeBindings{}.withKeys("triggerKeys", {"KeyW"});
  EXPECT_EQ(twice.allKeyCodes().count("KeyW"), 1);
}

TEST(WebxrPlayModeBindings, bridge_form_nests_movement_axes_and_buttons) {
  const auto json = WebxrPlayModeBindings{}.toBridgeJson();
  EXPECT_EQ(
      json.dump(),
      R"({"playerRigMovement":{"forward":["KeyW","ArrowUp"],"backward":["KeyS","ArrowDown"],)"
      R"("left":["KeyA","ArrowLeft"],"right":["KeyD","ArrowRight"]},)"
      R"("thumbstickMovement":{"up":["KeyW","ArrowUp"],"down":["KeyS","ArrowDown"],)"
      R"("left":["KeyA","ArrowLeft"],"right":["KeyD","ArrowRight"],"modifier":["ShiftLeft","ShiftRight"]},)"
      R"("controllerTransform":{"position":{"x":"MouseMove","y":"MouseMove","z":"MouseWheel"}},)"
      R"("controllerRotation":{"rotation":{"x":"MouseMove","y":"MouseMove"},"modifier":["AltLeft","AltRight"]},)"
      R"("controllerVerticalMovement":{"up":["KeyQ"],"down":["KeyC"]},)"
      R"("cameraMovement":{"rotation":{"x":"MouseMove","y":"MouseMove"},"modifier":["ControlLeft","ControlRight"]},)"
      R"("buttons":{"trigger":{"keyboard":["Space"],"mouse":[0]},"squeeze":{"keyboard":[],"mouse":[2]},)"
      R"("a-button":{"keyboard":["KeyX"],"mouse":[]},"b-button":{"keyboard":["KeyZ"],"mouse":[]},)"
      R"("thumbstick":{"keyboard":["KeyT","Enter"],"mouse":[]},"thumbrest":{"keyboard":["KeyG","Tab"],"mouse":[]}}})");
}

TEST(WebxrDomKey, maps_the_table_keys_and_tells_left_from_right) {
  struct Case {
    int key;
    quint32 keysym;
    const char* code;  // nullptr: no code
    const char* label;
  } cases[] = {
      {Qt::Key_W, 'w', "KeyW", "W"},
      {Qt::Key_C, 'C', "KeyC", "C"},
      {Qt::Key_B, 'b', nullptr, nullptr},
      {Qt::Key_1, '1', nullptr, nullptr},
      {Qt::Key_Escape, 0xff1b, nullptr, nullptr},
      {Qt::Key_F1, 0xffbe, nullptr, nullptr},
      {Qt::Key_Shift, 0xffe1, "ShiftLeft", "Shift"},
      {Qt::Key_Shift, 0xffe2, "ShiftRight", "Shift"},
      {Qt::Key_Control, 0xffe4, "ControlRight", "Ctrl"},
      {Qt::Key_Alt, 0xffe9, "AltLeft", "Alt"},
      {Qt::Key_Alt, 0xffea, "AltRight", "Alt"},
      {Qt::Key_Space, ' ', "Space", "Space"},
      {Qt::Key_Return, 0xff0d, "Enter", "Enter"},
      {Qt::Key_Tab, 0xff09, "Tab", "Tab"},
      {Qt::Key_Left, 0xff51, "ArrowLeft", "←"},
  };
  for (const auto& c : cases) {
    const auto code = WebxrDomKey::fromLogicalKey(c.key, c.keysym);
    if (!c.code) {
      EXPECT_FALSE(code) << c.key;
      continue;
    }
    ASSERT_TRUE(code) << c.key;
    EXPECT_EQ(*code, QString::fromUtf8(c.code));
    EXPECT_EQ(WebxrDomKey::label(*code), QString::fromUtf8(c.label));
  }
}

TEST(WebxrMouseButton, supports_the_three_main_buttons) {
  EXPECT_TRUE(WebxrMouseButton::isSupported(2));
  EXPECT_FALSE(WebxrMouseButton::isSupported(3));
  EXPECT_EQ(WebxrMouseButton::label(0), "Left click");
  EXPECT_EQ(WebxrMouseButton::label(2), "Right click");
  EXPECT_EQ(WebxrMouseButton::label(4), "Button 4");
}

}  // namespace
}  // namespace app::features::webxr_browser
