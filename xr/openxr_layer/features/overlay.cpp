#include "xr/openxr_layer/features/overlay.h"

#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/poll_events.h"
#include "xr/openxr_layer/resources.h"

namespace openxr_layer {

using engine::ecs::World;
namespace app = engine::app;

void add_overlay_info_to_chain(World& world) {
  const auto* enabled = world.get_resource<OxrEnabledExtensions>();
  if (!enabled || !enabled->extensions.contains(XR_EXTX_OVERLAY_EXTENSION_NAME)) return;
  auto& chain = world.init_resource<OxrSessionCreateNextChain>();
  // OpenXR takes each structure type once in a chain; this runs every frame until a session
  // consumes the chain.
  if (chain.contains(XR_TYPE_SESSION_CREATE_INFO_OVERLAY_EXTX)) return;
  const auto& settings = world.resource<OxrOverlaySettings>();
  XrSessionCreateInfoOverlayEXTX overlay{XR_TYPE_SESSION_CREATE_INFO_OVERLAY_EXTX};
  overlay.createFlags = settings.create_flags;
  overlay.sessionLayersPlacement = settings.session_layers_placement;
  chain.push(overlay);
  world.set_resource_changed<OxrSessionCreateNextChain>();
}

void OxrOverlayPlugin::build(app::App& app) {
  app.add_message<OxrOverlaySessionMessage>();
  app.init_resource<OxrOverlaySettings>();
  app.add_systems(app::First, app::system(add_overlay_info_to_chain)
                                  .named("add_overlay_info_to_chain")
                                  .run_if(openxr_session_available));
  add_oxr_event_handler(app, [](World& world, const OxrEventIn& event) {
    if (event.type != XR_TYPE_EVENT_DATA_MAIN_SESSION_VISIBILITY_CHANGED_EXTX) return;
    const auto& e = event.as<XrEventDataMainSessionVisibilityChangedEXTX>();
    world.write_message(OxrOverlaySessionMessage{e.visible != XR_FALSE, e.flags});
  });
}

}  // namespace openxr_layer
