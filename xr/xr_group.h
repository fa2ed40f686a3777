#pragma once
// The XR runtime's plugins that take the render plugin's place when the glasses are an OpenXR
// runtime, and the session preferences. Spaces beyond the primary reference space, actions,
// hand tracking and overlays are not wired yet: those plugins carry the settings the AR space
// gives them and add nothing.

#include "engine/app/app.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/poll_events.h"
#include "xr/openxr_layer/reference_space.h"
#include "xr/openxr_layer/render.h"
#include "xr/xr_layer/camera.h"
#include "xr/xr_layer/session.h"

namespace xr {

#define ORVELXR_XR_PLUGIN(Name)               \
  class Name : public engine::app::Plugin {   \
   public:                                    \
    void build(engine::app::App&) override {} \
  };

using openxr_layer::OxrEventsPlugin;
using openxr_layer::OxrInitPlugin;
using openxr_layer::OxrReferenceSpacePlugin;
using openxr_layer::OxrRenderPlugin;
using openxr_layer::OxrSessionConfig;
using xr_layer::XrCameraPlugin;
using xr_layer::XrSessionPlugin;

class HandTrackingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
  bool spawn_default_hands = false;
};

ORVELXR_XR_PLUGIN(OxrActionAttachingPlugin)
ORVELXR_XR_PLUGIN(OxrActionBindingPlugin)
ORVELXR_XR_PLUGIN(OxrActionSyncingPlugin)
ORVELXR_XR_PLUGIN(OxrOverlayPlugin)
ORVELXR_XR_PLUGIN(OxrSpatialPlugin)
ORVELXR_XR_PLUGIN(OxrSpacePatchingPlugin)
#undef ORVELXR_XR_PLUGIN

}  // namespace xr
