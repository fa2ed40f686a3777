#include "xr/openxr_layer/render.h"

#include <cmath>
#include <thread>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/render_plugin.h"
#include "engine/transform/transform.h"
#include "xr/openxr_layer/error.h"
#include "xr/openxr_layer/graphics/vulkan.h"
#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/log.h"
#include "xr/xr_layer/camera.h"
#include "xr/xr_layer/session.h"

namespace openxr_layer {

using engine::ecs::World;
using xr_layer::XR_TEXTURE_VIEW_BASE;
using xr_layer::XrCamera;
namespace app = engine::app;
namespace render = engine::render;

namespace {

constexpr std::uint32_t kMaxViews = 16;
// The image wait is sliced so that a runtime that never hands the image back cannot hang the
// renderer: a timed-out slice is tried again, up to this many.
constexpr XrDuration kImageWaitSlice = 100'000'000;
constexpr int kImageWaitSlices = 50;

/// Set after a failed frame call: the loop stays off until the session is gone, and an exit of
/// the session was asked for.
struct OxrFrameLoopHalted {};

// The session's frame objects exist too: a session that is being torn down has none.
bool frame_loop_on(World& world) {
  return should_run_frame_loop(world) && !world.has_resource<OxrFrameLoopHalted>() &&
         world.has_resource<OxrFrameWaiter>() && world.has_resource<OxrFrameStream>() &&
         world.has_resource<OxrSwapchain>() && world.has_resource<OxrSwapchainImages>() &&
         world.has_resource<OxrCurrentSessionConfig>();
}

// The steps after the wait also need the frame it gave.
bool frame_waited(World& world) {
  return frame_loop_on(world) && world.has_resource<OxrFrameState>();
}

void halt_frame_loop(World& world, const std::string& text) {
  log()->error("{}", text);
  world.insert_resource(OxrFrameLoopHalted{});
  world.write_message(xr_layer::XrRequestExitMessage{});
}

void wait_frame(World& world) {
  const auto& waiter = world.resource<OxrFrameWaiter>();
  XrFrameState state{XR_TYPE_FRAME_STATE};
  const XrResult r = waiter.handle->fns().xrWaitFrame(waiter.handle->session, nullptr, &state);
  if (XR_FAILED(r)) {
    halt_frame_loop(world, "Failed to wait frame: " + result_name(r));
    return;
  }
  world.insert_resource(OxrFrameState{state.predictedDisplayTime, state.predictedDisplayPeriod,
                                      state.shouldRender != XR_FALSE});
}

void update_cameras(World& world) {
  const bool frame_changed = world.resource_changed<OxrFrameState>();
  const bool should_render = world.resource<OxrFrameState>().should_render;
  for (auto [e, cam, camera] : world.query<const XrCamera, render::Camera>()) {
    (void)e;
    camera.target = render::RenderTarget::texture_view(XR_TEXTURE_VIEW_BASE + cam.view_index);
    if (frame_changed) camera.is_active = should_render;
  }
}

void locate_views(World& world) {
  const auto* session = world.get_resource<OxrSession>();
  const auto* space = world.get_resource<XrPrimaryReferenceSpace>();
  const auto* frame = world.get_resource<OxrFrameState>();
  if (!session || !space || !frame || !space->handle) return;
  XrViewLocateInfo info{XR_TYPE_VIEW_LOCATE_INFO};
  info.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  info.displayTime = frame->predicted_display_time;
  info.space = space->raw();
  XrViewState state{XR_TYPE_VIEW_STATE};
  std::uint32_t count = 0;
  XrResult r = session->fns().xrLocateViews(session->raw(), &info, &state, 0, &count, nullptr);
  std::vector<XrView> located;
  for (int attempt = 0; XR_SUCCEEDED(r) && attempt < 4; ++attempt) {
    if (count > kMaxViews) {
      r = XR_ERROR_RUNTIME_FAILURE;
      break;
    }
    located.assign(count, XrView{XR_TYPE_VIEW});
    if (count == 0) break;
    r = session->fns().xrLocateViews(session->raw(), &info, &state, count, &count, located.data());
    if (r != XR_ERROR_SIZE_INSUFFICIENT) break;
  }
  if (XR_FAILED(r)) {
    log()->warn("failed to locate views: {}", result_name(r));
    return;
  }
  located.resize(std::min<std::size_t>(located.size(), count));
  std::vector<OxrView> views;
  for (const auto& v : located) views.push_back({v.fov, v.pose.orientation, v.pose.position});
  const auto flags = state.viewStateFlags;
  const auto mask = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
  if ((flags & mask) == 0) return;
  merge_views(world.resource_mut<OxrViews>().views, views, flags);
}

glm::quat rotation_of(const OxrView& v) {
  return xr_layer::orientation_rule(v.orientation.x, v.orientation.y, v.orientation.z,
                                    v.orientation.w);
}

void update_views(World& world) {
  const auto views = world.resource<OxrViews>().views;
  for (auto [e, cam, projection, xr_projection, transform] :
       world.query<const XrCamera, render::Projection, xr_layer::XrProjection,
                   engine::transform::Transform>()) {
    (void)e;
    if (cam.view_index >= views.size()) continue;
    const auto& v = views[cam.view_index];
    xr_projection.projection_matrix = xr_layer::projection_from_fov(
        {v.fov.angleLeft, v.fov.angleRight, v.fov.angleUp, v.fov.angleDown}, xr_projection.near);
    projection = render::Projection::custom(
        xr_layer::engine_clip_from_view(xr_projection.projection_matrix));
    transform.rotation = rotation_of(v);
    transform.translation = {v.position.x, v.position.y, v.position.z};
    transform.scale = glm::vec3(1.0f);
  }
}

void setup_xr_views(World& world) {
  const auto* images = world.get_resource<OxrSwapchainImages>();
  const auto* config = world.get_resource<OxrCurrentSessionConfig>();
  if (!images || images->images.empty() || !config) return;
  auto& table = world.init_resource<render::ManualTextureViews>();
  auto commands = world.commands();
  for (std::uint32_t i = 0; i < 2; ++i) {
    log()->info("XrCamera resolution: [{}, {}]", config->width, config->height);
    const std::uint32_t handle = register_view_texture(table, images->images.front(), *config, i);
    render::Camera camera;
    camera.target = render::RenderTarget::texture_view(handle);
    xr_layer::XrProjection projection;
    commands.spawn(camera, render::Camera3d{}, XrCamera{i}, projection,
                   render::Projection::custom(glm::mat4(1.0f)), engine::transform::Transform{},
                   engine::transform::GlobalTransform{});
  }
}

void clean_views(World& world) {
  auto* table = world.get_resource_mut<render::ManualTextureViews>();
  auto commands = world.commands();
  for (auto [e, cam] : world.query<const XrCamera>()) {
    if (table) table->views.erase(XR_TEXTURE_VIEW_BASE + cam.view_index);
    commands.entity(e).despawn();
  }
  world.remove_resource<OxrFrameLoopHalted>();
  world.remove_resource<OxrFrameState>();
}

void begin_frame(World& world) {
  const auto& stream = world.resource<OxrFrameStream>();
  const XrResult r = stream.handle->fns().xrBeginFrame(stream.handle->session, nullptr);
  if (XR_FAILED(r)) halt_frame_loop(world, "Failed to begin frame: " + result_name(r));
}

void insert_texture_views(World& world) {
  if (!world.resource<OxrFrameState>().should_render) return;
  auto& swapchain = world.resource_mut<OxrSwapchain>();
  const auto& images = world.resource<OxrSwapchainImages>().images;
  const auto& config = world.resource<OxrCurrentSessionConfig>();
  std::uint32_t index = 0;
  const auto& fns = swapchain.handle->session->fns();
  const XrResult r = fns.xrAcquireSwapchainImage(swapchain.handle->swapchain, nullptr, &index);
  if (XR_FAILED(r)) {
    halt_frame_loop(world, "Failed to acquire image: " + openxr_error(r).text);
    return;
  }
  swapchain.acquired = index;
  if (index >= images.size()) {
    halt_frame_loop(world, "Failed to acquire image: index " + std::to_string(index) +
                               " is outside the swapchain's " + std::to_string(images.size()) +
                               " images");
    return;
  }
  auto& table = world.init_resource<render::ManualTextureViews>();
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    register_view_texture(table, images[index], config, layer);
  }
}

// XR cameras draw only into an image acquired for this frame: in any other frame (no wait, no
// should-render, a failed acquisition, before the first frame) they stay off.
void park_cameras_without_image(World& world) {
  const auto* swapchain = world.get_resource<OxrSwapchain>();
  if (swapchain && swapchain->acquired && frame_waited(world)) return;
  for (auto [e, cam, camera] : world.query<const XrCamera, render::Camera>()) {
    (void)e;
    (void)cam;
    if (camera.is_active) camera.is_active = false;
  }
}

void update_views_render_world(World& world) {
  const auto views = world.resource<OxrViews>().views;
  const glm::mat4 root = world.resource<xr_layer::XrRootTransform>().matrix;
  for (auto [e, cam, global] : world.query<const XrCamera, engine::transform::GlobalTransform>()) {
    (void)e;
    if (cam.view_index >= views.size()) continue;
    const auto& v = views[cam.view_index];
    const glm::mat4 view =
        glm::translate(glm::mat4(1.0f), {v.position.x, v.position.y, v.position.z}) *
        glm::mat4_cast(rotation_of(v));
    global.matrix = root * view;
  }
}

void wait_image(World& world) {
  if (!world.resource<OxrFrameState>().should_render) return;
  auto& swapchain = world.resource_mut<OxrSwapchain>();
  if (!swapchain.acquired) return;  // the acquisition failed and halted the loop
  if (swapchain.image_waited) {
    halt_frame_loop(world, "Failed to wait image: the image was waited twice");
    return;
  }
  const auto& fns = swapchain.handle->session->fns();
  XrSwapchainImageWaitInfo info{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
  info.timeout = kImageWaitSlice;
  for (int slice = 0; slice < kImageWaitSlices; ++slice) {
    const XrResult r = fns.xrWaitSwapchainImage(swapchain.handle->swapchain, &info);
    if (r == XR_TIMEOUT_EXPIRED) continue;
    if (XR_FAILED(r)) {
      halt_frame_loop(world, "Failed to wait image: " + openxr_error(r).text);
      return;
    }
    swapchain.image_waited = true;
    return;
  }
  halt_frame_loop(world, "Failed to wait image: " + openxr_error(XR_TIMEOUT_EXPIRED).text);
}

void release_image(World& world) {
  if (!world.resource<OxrFrameState>().should_render) return;
  auto& swapchain = world.resource_mut<OxrSwapchain>();
  if (!swapchain.image_waited) return;  // nothing waited this frame: nothing to release
  const auto& fns = swapchain.handle->session->fns();
  const XrResult r = fns.xrReleaseSwapchainImage(swapchain.handle->swapchain, nullptr);
  swapchain.image_waited = false;
  swapchain.acquired.reset();
  if (XR_FAILED(r)) halt_frame_loop(world, openxr_error(r).text);
}

void end_frame(World& world) {
  const auto& stream = world.resource<OxrFrameStream>();
  const auto& frame = world.resource<OxrFrameState>();
  std::optional<ProjectionLayer> projection;
  if (frame.should_render) {
    const auto* space = world.get_resource<XrPrimaryReferenceSpace>();
    const auto* views = world.get_resource<OxrViews>();
    const auto* swapchain = world.get_resource<OxrSwapchain>();
    const auto* config = world.get_resource<OxrCurrentSessionConfig>();
    if (space && views && swapchain && config && space->handle) {
      projection =
          build_projection_layer(space->raw(), *views, swapchain->handle->swapchain, *config);
    }
  }
  std::vector<const XrCompositionLayerBaseHeader*> layers;
  if (projection) {
    projection->layer.views = projection->views.data();
    layers.push_back(reinterpret_cast<const XrCompositionLayerBaseHeader*>(&projection->layer));
  }
  const auto* modes = world.get_resource<OxrEnvironmentBlendModes>();
  XrFrameEndInfo info{XR_TYPE_FRAME_END_INFO};
  info.displayTime = frame.predicted_display_time;
  info.environmentBlendMode = modes ? modes->current : XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  info.layerCount = static_cast<std::uint32_t>(layers.size());
  info.layers = layers.empty() ? nullptr : layers.data();
  const XrResult r = stream.handle->fns().xrEndFrame(stream.handle->session, &info);
  if (XR_FAILED(r)) log()->error("Failed to end frame stream: {}", openxr_error(r).text);
}

// Last: a frame that waited for no XR frame waits for its slot instead.
void pace_without_frame_loop(World& world) {
  auto& pacing = world.resource_mut<XrIdlePacing>();
  const auto now = XrIdlePacing::Clock::now();
  const bool paced_by_runtime = world.resource_changed<OxrFrameState>();
  if (!paced_by_runtime && pacing.last != XrIdlePacing::Clock::time_point{}) {
    const auto next = pacing.last + pacing.period;
    if (next > now) {
      if (pacing.wait_until) {
        pacing.wait_until(next);
      } else {
        std::this_thread::sleep_until(next);
      }
    }
  }
  pacing.last = XrIdlePacing::Clock::now();
}

}  // namespace

std::uint32_t register_view_texture(render::ManualTextureViews& table, VkImage image,
                                    const OxrCurrentSessionConfig& config, std::uint32_t layer) {
  const std::uint32_t handle = XR_TEXTURE_VIEW_BASE + layer;
  table.views[handle] = render::ManualTextureView{image, layer, drawing_format(config.format),
                                                  VkExtent2D{config.width, config.height}};
  return handle;
}

void merge_views(std::vector<OxrView>& stored, const std::vector<OxrView>& located,
                 XrViewStateFlags flags) {
  const bool orientation = flags & XR_VIEW_STATE_ORIENTATION_VALID_BIT;
  const bool position = flags & XR_VIEW_STATE_POSITION_VALID_BIT;
  if (orientation && position) {
    stored = located;
    return;
  }
  const std::size_t n = std::min(stored.size(), located.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (orientation) stored[i].orientation = located[i].orientation;
    if (position) stored[i].position = located[i].position;
  }
}

std::optional<ProjectionLayer> build_projection_layer(XrSpace space, const OxrViews& views,
                                                      XrSwapchain swapchain,
                                                      const OxrCurrentSessionConfig& config) {
  if (views.views.size() < 2) return std::nullopt;
  ProjectionLayer out;
  out.layer.layerFlags = XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT;
  out.layer.space = space;
  out.layer.viewCount = 2;
  for (std::uint32_t i = 0; i < 2; ++i) {
    XrCompositionLayerProjectionView v{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW};
    v.pose = {views.views[i].orientation, views.views[i].position};
    v.fov = views.views[i].fov;
    v.subImage.swapchain = swapchain;
    v.subImage.imageRect = {
        {0, 0},
        {static_cast<std::int32_t>(config.width), static_cast<std::int32_t>(config.height)}};
    v.subImage.imageArrayIndex = i;
    out.views.push_back(v);
  }
  out.layer.views = out.views.data();
  return out;
}

void OxrRenderPlugin::build(app::App& app) {
  app.init_resource<OxrViews>();
  app.init_resource<render::ManualTextureViews>();
  app.init_resource<XrIdlePacing>();
  app.add_systems(app::Last, app::system(pace_without_frame_loop).named("pace_without_frame_loop"));
  using xr_layer::XrFirstSet;
  using xr_layer::XrRenderWorldSet;
  if (default_wait_frame) {
    app.add_systems(
        xr_layer::XrFirst,
        xr_layer::in_set(app::system(wait_frame).named("wait_frame").run_if(frame_loop_on),
                         XrFirstSet::FrameLoop));
  }
  app.add_systems(xr_layer::XrFirst, xr_layer::in_set(app::system(update_cameras)
                                                          .named("update_cameras")
                                                          .after("wait_frame")
                                                          .run_if(frame_waited),
                                                      XrFirstSet::FrameLoop));
  app.add_systems(app::PostUpdate,
                  app::system(locate_views)
                      .named("locate_views")
                      .before("propagate_transforms")
                      .run_if(frame_waited),
                  app::system(update_views)
                      .named("update_views")
                      .after("locate_views")
                      .before("propagate_transforms")
                      .run_if(frame_waited));
  // Around the engine's drawing, chained.
  const char* chain[] = {"begin_frame", "insert_texture_views", "locate_views_before_render",
                         "update_views_render_world", "wait_image"};
  void (*steps[])(World&) = {begin_frame, insert_texture_views, locate_views,
                             update_views_render_world, wait_image};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    auto s = app::system(steps[i]).named(chain[i]).run_if(frame_waited);
    if (i > 0) s.after(chain[i - 1]);
    app.add_systems(render::Render, xr_layer::in_set(std::move(s), XrRenderWorldSet::PreRender));
  }
  app.add_systems(render::Render, xr_layer::in_set(app::system(park_cameras_without_image)
                                                       .named("park_cameras_without_image")
                                                       .after("insert_texture_views"),
                                                   XrRenderWorldSet::PreRender));
  app.add_systems(
      render::Render,
      xr_layer::in_set(app::system(release_image).named("release_image").run_if(frame_waited),
                       XrRenderWorldSet::PostRender),
      xr_layer::in_set(
          app::system(end_frame).named("end_frame").after("release_image").run_if(frame_waited),
          XrRenderWorldSet::PostRender));
  if (spawn_cameras) {
    app.add_systems(xr_layer::XrSessionCreated,
                    app::system(setup_xr_views).named("setup_xr_views"));
  }
  app.add_systems(xr_layer::XrPreDestroySession, app::system(clean_views).named("clean_views"));
}

}  // namespace openxr_layer
