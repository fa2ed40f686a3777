#include "xr_stage/controller_ui/hotkey_editor.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/gui/gui.h"
#include "engine/input/button_input.h"
#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"
#include "xr_stage/controller_ui/settings_window.h"

namespace xr_stage::controller_ui {
namespace {

using common_kox::data::HotKeyAction;
using data::GlobalMouseButton;
using data::InputControllerAction;
using engine::input::ButtonInput;
using engine::input::KeyCode;
using persistent_store::init_persistent;
namespace mb = data::global_mouse_button;

TEST(HotkeyEditorText, keys_and_mouse_buttons_read_as_the_rows_show_them) {
  const std::vector<KeyCode> keys{KeyCode::ControlLeft, KeyCode::KeyE};
  EXPECT_EQ(key_list_text(keys), "ControlLeft + KeyE");
  EXPECT_EQ(key_list_text({}), "");
  EXPECT_EQ(recorded_keys_text({}), "Press keys...");
  EXPECT_EQ(recorded_keys_text(keys), "ControlLeft + KeyE");

  struct Case {
    std::optional<GlobalMouseButton> button;
    const char* text;
    const char* change;
  };
  const Case cases[] = {
      {GlobalMouseButton{mb::Left{}}, "Left Mouse Button", "Some(Left)"},
      {GlobalMouseButton{mb::Right{}}, "Right Mouse Button", "Some(Right)"},
      {GlobalMouseButton{mb::Middle{}}, "Middle Mouse Button", "Some(Middle)"},
      {GlobalMouseButton{mb::Unknown{9}}, "Mouse Button: 9", "Some(Unknown(9))"},
      {std::nullopt, "Not set", "None"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mouse_button_text(c.button), c.text);
    EXPECT_EQ(mouse_shortcut_change_text(c.button), c.change);
  }
  const auto choices = mouse_shortcut_choices();
  ASSERT_EQ(choices.size(), 11u);  // three named, Other 0 to 6, not set
  EXPECT_EQ(choices[9], std::optional<GlobalMouseButton>(GlobalMouseButton{mb::Unknown{6}}));
  EXPECT_FALSE(choices.back());
}

TEST(HotkeyEditorText, key_labels_are_what_the_keyboard_shows) {
  const std::pair<KeyCode, const char*> cases[] = {
      {KeyCode::KeyR, "R"},           {KeyCode::Digit7, "7"},        {KeyCode::ControlLeft, "Ctrl"},
      {KeyCode::ShiftRight, "Shift"}, {KeyCode::SuperLeft, "Super"}, {KeyCode::ArrowUp, "Up"},
      {KeyCode::Slash, "/"},          {KeyCode::Space, "Space"},     {KeyCode::F5, "F5"},
      {KeyCode::Numpad1, "Numpad1"},
  };
  for (const auto& [key, label] : cases) EXPECT_EQ(key_label(key), label);
  EXPECT_EQ(key_label_text(std::vector<KeyCode>{KeyCode::ControlLeft, KeyCode::KeyR}), "Ctrl + R");
}

class HotkeyRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& w = app.world();
    w.insert_resource(data::UiState{});
    w.insert_resource(ButtonInput<KeyCode>{});
    w.insert_resource(
        init_persistent(folder.path(), data::kGlobalHotKeysResourceName, data::GlobalHotKeys{}));
    w.insert_resource(init_persistent(folder.path(), data::kInputControllerResourceName,
                                      data::InputController{}));
    app.add_plugins(ControllerUiPlugin{});
  }
  void frame(std::vector<KeyCode> down, std::vector<KeyCode> up = {}) {
    auto& keys = app.world().resource_mut<ButtonInput<KeyCode>>();
    keys.clear();
    for (const auto& k : up) keys.release(k);
    for (const auto& k : down) keys.press(k);
    app.update();
  }
  data::UiState& ui() { return app.world().resource_mut<data::UiState>(); }
  persistent_store::Persistent<data::GlobalHotKeys>& hotkeys() {
    return app.world().resource_mut<persistent_store::Persistent<data::GlobalHotKeys>>();
  }
  persistent_store::Persistent<data::InputController>& controller() {
    return app.world().resource_mut<persistent_store::Persistent<data::InputController>>();
  }
  data::GlobalHotKeys hotkeys_on_disk() {
    return init_persistent(folder.path(), data::kGlobalHotKeysResourceName, data::GlobalHotKeys{})
        .get();
  }

  test_support::TempFolder folder;
  engine::app::App app;
};

TEST_F(HotkeyRecording, the_mouse_drop_down_is_wide_enough_for_every_closed_text) {
  // The closed box holds the text between its paddings, and the arrow button beside it.
  float width = 0.0f, needed = 0.0f;
  app.add_systems(engine::gui::GuiPass, [&](engine::ecs::World&) {
    width = mouse_shortcut_combo_width();
    for (const auto& choice : mouse_shortcut_choices()) {
      needed =
          std::max(needed, ImGui::CalcTextSize(mouse_button_text(choice).c_str()).x +
                               2.0f * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight());
    }
  });
  app.update();
  ASSERT_GT(needed, 140.0f);  // "Middle Mouse Button" in the GUI's font
  EXPECT_GE(width, needed);
}

TEST_F(HotkeyRecording, keys_pressed_while_recording_are_saved_for_the_row_and_recording_ends) {
  start_hotkey_recording(ui(), HotKeyAction::Recenter);
  frame({KeyCode::ControlLeft});
  frame({}, {KeyCode::ControlLeft});
  frame({KeyCode::KeyE});
  EXPECT_EQ(recorded_keys_text(ui().captured_keys), "ControlLeft + KeyE");
  save_hotkey_keys(hotkeys(), HotKeyAction::Recenter, ui().captured_keys);
  end_recording(ui());
  EXPECT_EQ(hotkeys_on_disk().hotkeys.at(HotKeyAction::Recenter),
            (std::vector<KeyCode>{KeyCode::ControlLeft, KeyCode::KeyE}));
  EXPECT_EQ(ui().recording_hotkey, data::kNoRecordingRow);
  EXPECT_TRUE(ui().captured_keys.empty());
  // Not recording any more: keys are not collected, and Ctrl+M toggles the window again.
  frame({KeyCode::ControlLeft, KeyCode::KeyM});
  EXPECT_TRUE(ui().captured_keys.empty());
  EXPECT_TRUE(ui().settings_open);
}

TEST_F(HotkeyRecording, an_empty_hotkey_is_stored_as_never_firing_an_empty_binding_not_at_all) {
  save_hotkey_keys(hotkeys(), HotKeyAction::BackToRiRidid, {});
  const auto stored = hotkeys_on_disk().hotkeys.at(HotKeyAction::BackToRiRidid);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->empty());
  EXPECT_EQ(key_list_text(*stored), "");

  // A binding row's Save stores only recorded keys; a new list replaces the old one.
  const auto before = controller().get().key_bindings.at(InputControllerAction::Forward);
  save_binding_keys(controller(), InputControllerAction::Forward,
                    std::vector<KeyCode>{KeyCode::KeyI});
  EXPECT_EQ(controller().get().key_bindings.at(InputControllerAction::Forward),
            std::vector<KeyCode>{KeyCode::KeyI});
  EXPECT_NE(before, std::vector<KeyCode>{KeyCode::KeyI});
}

TEST_F(HotkeyRecording, edits_of_both_kinds_share_the_keys_and_one_end_stops_both) {
  start_hotkey_recording(ui(), HotKeyAction::ManageApps);
  frame({KeyCode::KeyQ});
  start_binding_recording(ui(), InputControllerAction::Run);
  EXPECT_EQ(ui().recording_hotkey, static_cast<std::uint8_t>(HotKeyAction::ManageApps));
  EXPECT_TRUE(ui().captured_keys.empty());  // a new recording starts empty
  frame({KeyCode::KeyW}, {KeyCode::KeyQ});
  EXPECT_EQ(ui().captured_keys, std::vector<KeyCode>{KeyCode::KeyW});
  end_recording(ui());
  EXPECT_EQ(ui().recording_hotkey, data::kNoRecordingRow);
  EXPECT_EQ(ui().recording_binding, data::kNoRecordingRow);
}

}  // namespace
}  // namespace xr_stage::controller_ui
