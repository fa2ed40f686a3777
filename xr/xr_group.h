#pragma once
// The XR runtime's plugins that take the render plugin's place when the glasses are an OpenXR
// runtime, and the session preferences.

#include "engine/app/app.h"
#include "xr/openxr_layer/actions.h"
#include "xr/openxr_layer/features/handtracking.h"
#include "xr/openxr_layer/features/overlay.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/poll_events.h"
#include "xr/openxr_layer/reference_space.h"
#include "xr/openxr_layer/render.h"
#include "xr/openxr_layer/spaces.h"
#include "xr/xr_layer/camera.h"
#include "xr/xr_layer/session.h"

namespace xr {

using openxr_layer::HandTrackingPlugin;
using openxr_layer::OxrActionAttachingPlugin;
using openxr_layer::OxrActionBindingPlugin;
using openxr_layer::OxrActionSyncingPlugin;
using openxr_layer::OxrEventsPlugin;
using openxr_layer::OxrInitPlugin;
using openxr_layer::OxrOverlayPlugin;
using openxr_layer::OxrReferenceSpacePlugin;
using openxr_layer::OxrRenderPlugin;
using openxr_layer::OxrSessionConfig;
using openxr_layer::OxrSpacePatchingPlugin;
using openxr_layer::OxrSpatialPlugin;
using xr_layer::XrCameraPlugin;
using xr_layer::XrSessionPlugin;

}  // namespace xr
