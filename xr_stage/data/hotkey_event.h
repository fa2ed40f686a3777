#pragma once
// Engine messages of the hotkeys: a fired hotkey action, and a request to recenter.

#include "shared/common_kox/data/hotkey_action.h"

namespace xr_stage::data {

struct HotKeyEvent {
  common_kox::data::HotKeyAction action;
};

struct ForceRecenterEvent {};

}  // namespace xr_stage::data
