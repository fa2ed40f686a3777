#include "xr_stage/controller_ui/key_capture.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "xr_stage/controller_ui/controller_ui.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {
namespace {

using engine::input::ButtonInput;
using engine::input::KeyCode;

class KeyCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.world().insert_resource(data::UiState{});
    app.world().insert_resource(ButtonInput<KeyCode>{});
    app.add_plugins(ControllerUiPlugin{});
  }
  // One frame in which these keys go down (the held ones stay held).
  void frame(std::vector<KeyCode> down, std::vector<KeyCode> up = {}) {
    auto& keys = app.world().resource_mut<ButtonInput<KeyCode>>();
    keys.clear();
    for (const auto& k : up) keys.release(k);
    for (const auto& k : down) keys.press(k);
    app.update();
  }
  data::UiState& ui() { return app.world().resource_mut<data::UiState>(); }
  engine::app::App app;
};

TEST_F(KeyCaptureTest, collects_each_newly_pressed_key_once_in_press_order) {
  ui().recording_binding = 3;
  frame({KeyCode::ControlLeft});
  frame({KeyCode::KeyK});
  frame({}, {KeyCode::ControlLeft});
  frame({KeyCode::ControlLeft});  // pressed again: already captured
  frame({});                      // held keys are not new presses
  EXPECT_EQ(ui().captured_keys, (std::vector<KeyCode>{KeyCode::ControlLeft, KeyCode::KeyK}));
  frame({KeyCode::KeyA, KeyCode::KeyB});
  ASSERT_EQ(ui().captured_keys.size(), 4u);  // two keys of one frame, in either order
  EXPECT_TRUE((ui().captured_keys[2] == KeyCode::KeyA && ui().captured_keys[3] == KeyCode::KeyB) ||
              (ui().captured_keys[2] == KeyCode::KeyB && ui().captured_keys[3] == KeyCode::KeyA));
}

TEST_F(KeyCaptureTest, captures_only_while_a_slot_waits) {
  struct Case {
    std::uint8_t hotkey, binding;
    bool captures;
  };
  const Case cases[] = {{data::kNoRecordingRow, data::kNoRecordingRow, false},
                        {0, data::kNoRecordingRow, true},
                        {data::kNoRecordingRow, 0, true},
                        {4, 7, true}};
  for (const auto& c : cases) {
    ui() = data::UiState{};
    ui().recording_hotkey = c.hotkey;
    ui().recording_binding = c.binding;
    frame({KeyCode::KeyQ}, {KeyCode::KeyQ});
    frame({KeyCode::KeyQ});
    EXPECT_EQ(ui().captured_keys.size(), c.captures ? 1u : 0u)
        << int(c.hotkey) << " " << int(c.binding);
  }
}

TEST_F(KeyCaptureTest, the_settings_window_sees_a_change_only_in_frames_with_a_press) {
  ui().recording_hotkey = 1;
  bool changed = false;
  app.add_systems(engine::app::Last,
                  [&](engine::ecs::World& w) { changed = w.resource_changed<data::UiState>(); });
  frame({KeyCode::KeyZ});
  EXPECT_TRUE(changed);
  frame({});
  EXPECT_FALSE(changed);
  frame({KeyCode::KeyZ}, {KeyCode::KeyZ});  // nothing appended, still a change
  EXPECT_TRUE(changed);
  EXPECT_EQ(ui().captured_keys.size(), 1u);
}

}  // namespace
}  // namespace xr_stage::controller_ui
