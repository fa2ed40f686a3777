#include "xr/openxr_layer/poll_events.h"

#include "xr/openxr_layer/error.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/log.h"
#include "xr/openxr_layer/resources.h"

namespace openxr_layer {

namespace {

// Set after a failed poll: the renderer goes on, the instance is not polled again.
struct OxrPollingStopped {};

// The event structures the handlers may be given; others are dropped.
bool recognised(XrStructureType type) {
  switch (type) {
    case XR_TYPE_EVENT_DATA_EVENTS_LOST:
    case XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING:
    case XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED:
    case XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING:
    case XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED:
    case XR_TYPE_EVENT_DATA_PERF_SETTINGS_EXT:
    case XR_TYPE_EVENT_DATA_VISIBILITY_MASK_CHANGED_KHR:
    case XR_TYPE_EVENT_DATA_MAIN_SESSION_VISIBILITY_CHANGED_EXTX:
    case XR_TYPE_EVENT_DATA_DISPLAY_REFRESH_RATE_CHANGED_FB:
      return true;
    default:
      return false;
  }
}

}  // namespace

void add_oxr_event_handler(engine::app::App& app, OxrEventHandler handler) {
  app.world().init_resource<OxrEventHandlers>().handlers.push_back(std::move(handler));
}

void OxrEventsPlugin::build(engine::app::App& app) {
  app.init_resource<OxrEventHandlers>();
  app.add_systems(xr_layer::XrFirst,
                  xr_layer::in_set(engine::app::system(poll_events)
                                       .named("poll_events")
                                       .run_if(openxr_session_available)
                                       .run_if([](engine::ecs::World& w) {
                                         return !w.has_resource<OxrPollingStopped>();
                                       }),
                                   xr_layer::XrFirstSet::Poll));
}

void poll_events(engine::ecs::World& world) {
  const OxrInstance instance = world.resource<OxrInstance>();
  // Handlers run while the list is out of the world; the held list goes back afterwards.
  OxrEventHandlers held;
  if (auto* h = world.get_resource_mut<OxrEventHandlers>()) held = std::move(*h);
  world.remove_resource<OxrEventHandlers>();
  XrEventDataBuffer buffer;
  while (true) {
    buffer.type = XR_TYPE_EVENT_DATA_BUFFER;
    buffer.next = nullptr;
    const XrResult r = instance.fns().xrPollEvent(instance.raw(), &buffer);
    if (XR_FAILED(r)) {
      log()->error("Failed to poll event: {}", result_name(r));
      world.insert_resource(OxrPollingStopped{});
      break;
    }
    if (r == XR_EVENT_UNAVAILABLE) break;
    if (!recognised(buffer.type)) continue;
    const OxrEventIn in{buffer.type, reinterpret_cast<const XrEventDataBaseHeader*>(&buffer)};
    for (const auto& handler : held.handlers) handler(world, in);
  }
  world.insert_resource(std::move(held));
}

}  // namespace openxr_layer
