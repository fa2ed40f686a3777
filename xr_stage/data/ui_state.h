#pragma once
// State of the settings window and overlays, kept between frames; inserted anew at every start.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/key_code.h"

namespace xr_stage::data {

/// A key-capture slot that holds this value waits for no key.
inline constexpr std::uint8_t kNoRecordingRow = 255;

struct UiState {
  /// Keys captured so far for the row that records a combination, in the order pressed.
  std::vector<engine::input::KeyCode> captured_keys;
  /// The `HotKeyAction` row that records keys, or kNoRecordingRow.
  std::uint8_t recording_hotkey = kNoRecordingRow;
  /// The `InputControllerAction` row that records keys, or kNoRecordingRow.
  std::uint8_t recording_binding = kNoRecordingRow;
  /// Name of the display setup activated at start; empty when none was.
  std::string active_display_setup;
};

}  // namespace xr_stage::data
