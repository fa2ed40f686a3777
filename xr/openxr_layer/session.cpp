// OxrInitPlugin and the session lifecycle: create, begin, end, request exit and destroy, the
// runtime's state events, and the destroy handshake with the render side through
// XrDestroySessionRender. One world: the render side's share (frame stream and swapchain) is
// dropped by the flag-gated destroy step in the Render schedule.

#include <string_view>

#include "engine/render/render_plugin.h"
#include "engine/window/surface.h"
#include "engine/window/window_plugin.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/log.h"
#include "xr/openxr_layer/poll_events.h"

namespace openxr_layer {

using engine::ecs::World;
using xr_layer::XrState;
namespace app = engine::app;

namespace {

constexpr std::string_view kDestroyChain = "destroy_xr_session";

// Creates the session with its swapchain and choices; on failure nothing is inserted.
tl::expected<void, OxrError> set_up_session(World& world, const OxrSessionCreateNextChain& chain) {
  const auto& instance = world.resource<OxrInstance>();
  const auto system = world.resource<OxrSystemId>().id;
  const auto& graphics = world.resource<SessionGraphicsCreateInfo>();
  const OxrSessionConfig config = world.has_resource<OxrSessionConfig>()
                                      ? world.resource<OxrSessionConfig>()
                                      : OxrSessionConfig{};
  auto session = create_session_with_vulkan_binding(instance, system, graphics, chain);
  if (!session) return tl::unexpected(session.error());
  auto choices = choose_session_parameters(instance, system, config, (*session)->session);
  if (!choices) return tl::unexpected(choices.error());
  auto swapchain = create_swapchain(*session, choices->format, choices->width, choices->height);
  if (!swapchain) return tl::unexpected(swapchain.error());
  (*swapchain)->device = graphics.device;
  auto images = create_swapchain_textures(**swapchain);
  if (!images) return tl::unexpected(images.error());

  if (auto* teardown = world.get_resource<OxrTeardown>()) {
    teardown->list->session = *session;
    teardown->list->swapchain = *swapchain;
  }
  world.insert_resource(OxrSession{*session});
  world.insert_resource(OxrFrameWaiter{*session});
  world.insert_resource(std::move(*images));
  world.insert_resource(OxrCurrentSessionConfig{choices->format, choices->width, choices->height});
  world.insert_resource(OxrFrameStream{*session});
  world.insert_resource(OxrSwapchain{*swapchain});
  world.insert_resource(choices->blend_modes);
  return {};
}

void create_xr_session(app::App& app, World& world) {
  OxrSessionCreateNextChain chain;
  if (auto* c = world.get_resource_mut<OxrSessionCreateNextChain>()) chain = std::move(*c);
  world.remove_resource<OxrSessionCreateNextChain>();
  if (auto done = set_up_session(world, chain); !done) {
    log()->error("Failed to initialize XrSession: {}", done.error().text);
  }
  world.insert_resource(std::move(chain));
  app.run_schedule(xr_layer::XrSessionCreated);
  world.write_message(xr_layer::XrSessionCreatedMessage{});
}

void begin_xr_session(app::App& app, World& world) {
  const auto& session = world.resource<OxrSession>();
  XrSessionBeginInfo info{XR_TYPE_SESSION_BEGIN_INFO};
  info.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  if (const XrResult r = session.fns().xrBeginSession(session.raw(), &info); XR_FAILED(r)) {
    // Not begun: the frame loop must not start and nothing may act as if it had.
    log()->error("Failed to begin session: {}", result_name(r));
    return;
  }
  world.insert_resource(OxrSessionStarted{true});
  app.run_schedule(xr_layer::XrPostSessionBegin);
}

void end_xr_session(app::App& app, World& world) {
  app.run_schedule(xr_layer::XrPreSessionEnd);
  const auto& session = world.resource<OxrSession>();
  if (const XrResult r = session.fns().xrEndSession(session.raw()); XR_FAILED(r)) {
    log()->error("Failed to end session: {}", result_name(r));
  }
  world.insert_resource(OxrSessionStarted{false});
}

void request_exit_xr_session(World& world) {
  const auto* session = world.get_resource<OxrSession>();
  if (!session) return;
  if (const XrResult r = session->fns().xrRequestExitSession(session->raw()); XR_FAILED(r)) {
    log()->error("Failed to request exit: {}", result_name(r));
  }
}

// The main side's share goes; the render side is asked to drop its own.
void destroy_xr_session(app::App& app, World& world) {
  app.run_schedule(xr_layer::XrPreDestroySession);
  world.remove_resource<OxrSession>();
  world.remove_resource<OxrFrameWaiter>();
  world.remove_resource<OxrSwapchainImages>();
  world.remove_resource<OxrCurrentSessionConfig>();
  // A lost session is destroyed without being ended: nothing is begun any more either way, and
  // the frame loop must not wait on a session that is gone.
  world.insert_resource(OxrSessionStarted{false});
  world.insert_resource(XrState::available());
  world.resource<xr_layer::XrDestroySessionRender>().set(true);
  log()->debug("setting destroy render session");
}

bool render_session_destroy_requested(World& world) {
  const auto* flag = world.get_resource<xr_layer::XrDestroySessionRender>();
  return flag && flag->is_set();
}

void destroy_render_session(World& world) {
  world.remove_resource<OxrFrameStream>();
  world.remove_resource<OxrSwapchain>();
  world.insert_resource(XrState::available());
  world.resource<xr_layer::XrDestroySessionRender>().set(false);
}

void detect_session_destroyed(World& world) {
  struct WasSet {
    bool value = false;
  };
  auto& was_set = world.local<WasSet>();
  const bool set = world.resource<xr_layer::XrDestroySessionRender>().is_set();
  if (was_set.value && !set) {
    log()->debug("XrSession was fully destroyed!");
    world.write_message(xr_layer::XrSessionDestroyedMessage{});
    world.insert_resource(XrState::available());
  }
  was_set.value = set;
}

void handle_events(World& world, const OxrEventIn& in) {
  if (in.type == XR_TYPE_EVENT_DATA_EVENTS_LOST) {
    log()->warn("lost {} XR events", in.as<XrEventDataEventsLost>().lostEventCount);
    return;
  }
  if (in.type != XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) return;
  const auto state = in.as<XrEventDataSessionStateChanged>().state;
  log()->info("entered XR state {}", session_state_name(state));
  const auto mapped = map_session_state(state);
  if (!mapped) return;  // UNKNOWN and values outside the mapping change nothing
  world.write_message(xr_layer::XrStateChanged{*mapped});
  world.insert_resource(*mapped);
}

template <class M>
app::Condition on_request() {
  return app::on_message<M>();
}

}  // namespace

void OxrInitPlugin::build(app::App& app) {
  World& world = app.world();
  std::optional<OxrManualGraphicsConfig> manual;
  if (auto* m = world.get_resource<OxrManualGraphicsConfig>()) manual = *m;
  world.remove_resource<OxrManualGraphicsConfig>();

  // A window of the app may still be drawn to: its surface extensions go on the instance.
  engine::render::GpuSettings gpu = engine::render::with_environment(gpu_settings);
  if (world.has_resource<engine::window::WindowBackendResource>()) {
    for (const auto& e : engine::window::vulkan_instance_extensions(world)) {
      gpu.instance_extensions.push_back(e);
    }
  }
  auto init = init_xr(settings, manual ? &*manual : nullptr, std::move(gpu));
  if (!init) {
    log()->error("Failed to initialize openxr: {}", init.error().text);
    // Without OpenXR: the manual configuration's device when one was given and can be made, else
    // the engine's own choice.
    if (manual) {
      auto fallback =
          init_fallback_graphics(*manual, engine::render::with_environment(gpu_settings));
      if (fallback) {
        app.add_plugins(engine::render::RenderPlugin(std::move(*fallback)));
      } else {
        log()->error("Failed to initialize custom fallback graphics: {}", fallback.error().text);
      }
    }
    if (!app.is_plugin_added<engine::render::RenderPlugin>()) {
      app.add_plugins(engine::render::RenderPlugin(gpu_settings));
    }
    world.insert_resource(XrState::unavailable());
    return;
  }
  world.insert_resource(init->enabled);
  app.add_plugins(engine::render::RenderPlugin(std::move(init->graphics.gpu)));
  OxrTeardown teardown;
  teardown.list->instance = init->instance.handle;
  if (const auto* device = world.get_resource<engine::render::RenderDevice>();
      device && device->renderer) {
    device->renderer->on_shutdown([list = teardown.list] { list->release_all(); });
  }
  world.insert_resource(teardown);
  add_oxr_event_handler(app, handle_events);

  using xr_layer::XrFirstSet;
  auto lifecycle = [&](app::SystemConfig config) {
    app.add_systems(xr_layer::XrFirst,
                    xr_layer::in_set(std::move(config), XrFirstSet::SessionStateUpdateEvents));
  };
  lifecycle(app::system([&app](World& w) { create_xr_session(app, w); })
                .named("create_xr_session")
                .run_if(xr_layer::state_equals(XrState::available()))
                .run_if(on_request<xr_layer::XrCreateSessionMessage>()));
  lifecycle(app::system([&app](World& w) { destroy_xr_session(app, w); })
                .named(std::string(kDestroyChain))
                .run_if(xr_layer::state_is_exiting)
                .run_if(on_request<xr_layer::XrDestroySessionMessage>()));
  lifecycle(app::system([&app](World& w) { begin_xr_session(app, w); })
                .named("begin_xr_session")
                .run_if(xr_layer::state_equals(XrState::ready()))
                .run_if(on_request<xr_layer::XrBeginSessionMessage>()));
  lifecycle(app::system([&app](World& w) { end_xr_session(app, w); })
                .named("end_xr_session")
                .run_if(xr_layer::state_equals(XrState::stopping()))
                .run_if(on_request<xr_layer::XrEndSessionMessage>()));
  lifecycle(app::system(request_exit_xr_session)
                .named("request_exit_xr_session")
                .run_if(xr_layer::session_created)
                .run_if(on_request<xr_layer::XrRequestExitMessage>()));
  // After the destroy chain, so that the frame of destruction is seen.
  lifecycle(app::system(detect_session_destroyed)
                .named("detect_session_destroyed")
                .after(std::string(kDestroyChain)));

  world.insert_resource(init->instance);
  world.insert_resource(init->system);
  world.insert_resource(XrState::available());
  world.insert_resource(OxrSessionStarted{false});
  world.insert_resource(init->graphics.create_info);
  world.init_resource<OxrSessionCreateNextChain>();
  world.write_message(xr_layer::XrStateChanged{XrState::available()});
}

void OxrInitPlugin::finish(app::App& app) {
  if (!app.world().has_resource<OxrInstance>()) return;
  app.add_systems(engine::render::Render, app::system(destroy_render_session)
                                              .named("destroy_render_session")
                                              .run_if(render_session_destroy_requested));
}

}  // namespace openxr_layer
