#pragma once
// The Hand Tracking Gestures section: hand tracking, each gesture and the detector's tuning.

#include "shared/persistent_store/persistent.h"
#include "xr_stage/data/hand_tracking_settings.h"

namespace xr_stage::controller_ui {

/// Draws the section; every change is saved at once.
void hand_tracking_section(persistent_store::Persistent<data::HandTrackingSettings>& settings);

}  // namespace xr_stage::controller_ui
