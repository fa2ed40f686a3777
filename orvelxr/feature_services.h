#pragma once
// The app features' own services, as the start-up registers them in its order.

#include "orvelxr/startup.h"

namespace orvelxr {

/// The game mode's driver configuration keeper before the hot keys; the app mover after the native
/// bridge, also opened at the cursor when the renderer asks for the app on the current display.
app::core::startup::FeatureServices feature_services();

}  // namespace orvelxr
