#pragma once
// Key capture for the settings window: while it waits for a key combination (a capture slot of
// `UiState` is filled), the keys pressed are collected in `UiState::captured_keys`.

#include "engine/app/app.h"
#include "engine/ecs/world.h"

namespace xr_stage::controller_ui {

/// Adds `handle_keyboard_input` to the per-frame update, run only while a slot waits.
void add_key_capture_system(engine::app::App& app);

}  // namespace xr_stage::controller_ui
