#include <string>

#include <gtest/gtest.h>

#include "shared/common_kox/json/json.h"
#include "xr_stage/data/global_hotkeys.h"

namespace json = common_kox::json;
using common_kox::data::HotKeyAction;
using engine::input::KeyCode;
using xr_stage::data::GlobalHotKeys;
using xr_stage::data::GlobalMouseButton;
namespace button = xr_stage::data::global_mouse_button;

namespace {

constexpr std::string_view kDefaultFile = R"({
  "hotkeys": {
    "BackToRiRidid": [
      "SuperLeft",
      "KeyE"
    ],
    "BringOrvelXrToMousePosition": null,
    "ManageApps": null,
    "MoveAllAppsToFocusedDisplay": null,
    "Recenter": null,
    "TogglePause3dof": null
  },
  "mouse_shortcuts": {
    "BackToRiRidid": "Middle",
    "BringOrvelXrToMousePosition": null,
    "ManageApps": null,
    "MoveAllAppsToFocusedDisplay": null,
    "Recenter": null,
    "TogglePause3dof": null
  }
})";

TEST(GlobalHotKeys, default_file_is_byte_exact) {
  EXPECT_EQ(json::to_json(GlobalHotKeys{}, json::Style::Pretty), kDefaultFile);
  auto back = json::from_json<GlobalHotKeys>(kDefaultFile);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, GlobalHotKeys{});
}

TEST(GlobalHotKeys, every_action_has_its_default) {
  struct Case {
    HotKeyAction action;
    const char* keys;
    const char* button;
  };
  const Case cases[] = {
      {HotKeyAction::BackToRiRidid, R"(["SuperLeft","KeyE"])", R"("Middle")"},
      {HotKeyAction::BringOrvelXrToMousePosition, "null", "null"},
      {HotKeyAction::ManageApps, "null", "null"},
      {HotKeyAction::MoveAllAppsToFocusedDisplay, "null", "null"},
      {HotKeyAction::Recenter, "null", "null"},
      {HotKeyAction::TogglePause3dof, "null", "null"},
  };
  const GlobalHotKeys defaults;
  ASSERT_EQ(defaults.hotkeys.size(), std::size(cases));
  ASSERT_EQ(defaults.mouse_shortcuts.size(), std::size(cases));
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_json(defaults.hotkeys.at(c.action)), c.keys);
    EXPECT_EQ(json::to_json(defaults.mouse_shortcuts.at(c.action)), c.button);
  }
}

TEST(GlobalHotKeys, reading_rules) {
  struct Case {
    std::string text;
    const char* error;  // empty: reads
  };
  const Case cases[] = {
      {R"({"hotkeys":{},"mouse_shortcuts":{"Recenter":{"Unknown":4}}})", ""},
      {R"({"hotkeys":{},"mouse_shortcuts":{"Recenter":"Back"}})",
       "unknown variant `Back`, expected one of `Left`, `Right`, `Middle`, `Unknown`"},
      {R"({"hotkeys":{"Jump":null},"mouse_shortcuts":{}})",
       "unknown variant `Jump`, expected one of `BackToRiRidid`, `BringOrvelXrToMousePosition`, "
       "`ManageApps`, `MoveAllAppsToFocusedDisplay`, `Recenter`, `TogglePause3dof`"},
      {R"({"hotkeys":{"Recenter":["KeyW","keye"]},"mouse_shortcuts":{}})",
       "unknown variant `keye`"},
      {R"({"hotkeys":{}})", "missing field `mouse_shortcuts` at line 1 column 14"},
      {R"({"hotkeys":{},"hotkeys":{},"mouse_shortcuts":{}})", "duplicate field `hotkeys`"},
      {R"({"hotkeys":{},"mouse_shortcuts":{"Recenter":{"Unknown":-4}}})",
       "invalid value: integer `-4`, expected u32"},
      {R"([{},{}])", ""},
      {R"([{}])", "invalid length 1, expected struct GlobalHotKeys with 2 elements"},
      {R"([{},{},{}])", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto read = json::from_json<GlobalHotKeys>(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(read) << c.text << ": " << read.error().text;
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().text.rfind(c.error, 0), 0u) << c.text << ": " << read.error().text;
    }
  }
}

TEST(GlobalHotKeys, partial_maps_read_as_given_and_write_back_unchanged) {
  constexpr std::string_view text =
      R"({"hotkeys":{"BackToRiRidid":["SuperLeft","KeyE"],"Recenter":null},)"
      R"("mouse_shortcuts":{"BackToRiRidid":"Middle","Recenter":{"Unknown":1}}})";
  auto read = json::from_json<GlobalHotKeys>(text);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->hotkeys.size(), 2u);
  EXPECT_EQ(read->hotkeys.at(HotKeyAction::BackToRiRidid),
            (std::vector<KeyCode>{KeyCode::SuperLeft, KeyCode::KeyE}));
  EXPECT_EQ(read->hotkeys.at(HotKeyAction::Recenter), std::nullopt);
  EXPECT_EQ(read->mouse_shortcuts.at(HotKeyAction::Recenter),
            GlobalMouseButton{button::Unknown{1}});
  EXPECT_FALSE(read->hotkeys.contains(HotKeyAction::ManageApps));
  EXPECT_EQ(json::to_json(*read), text);
}

}  // namespace
