#include "xr_stage/controller_ui/key_capture.h"

#include <algorithm>

#include "engine/input/button_input.h"
#include "engine/input/key_code.h"
#include "xr_stage/data/ui_state.h"

namespace xr_stage::controller_ui {

using engine::input::ButtonInput;
using engine::input::KeyCode;

namespace {

// Appends this frame's newly pressed keys to `captured_keys`, each key once.
void handle_keyboard_input(engine::ecs::World& world) {
  const auto* keys = world.get_resource<ButtonInput<KeyCode>>();
  if (!keys || keys->get_just_pressed().empty()) return;
  // Taken for writing only when a key went down, so the settings window sees a change then.
  auto* ui = world.get_resource_mut<data::UiState>();
  if (!ui) return;
  for (const KeyCode& key : keys->get_just_pressed()) {
    if (std::find(ui->captured_keys.begin(), ui->captured_keys.end(), key) ==
        ui->captured_keys.end()) {
      ui->captured_keys.push_back(key);
    }
  }
}

// Whether the settings window waits for a key combination in either slot.
bool key_capture_requested(engine::ecs::World& world) {
  const auto* ui = world.get_resource<data::UiState>();
  return ui && (ui->recording_hotkey != data::kNoRecordingRow ||
                ui->recording_binding != data::kNoRecordingRow);
}

}  // namespace

void add_key_capture_system(engine::app::App& app) {
  app.add_systems(engine::app::Update,
                  engine::app::system(handle_keyboard_input).run_if(key_capture_requested));
}

}  // namespace xr_stage::controller_ui
