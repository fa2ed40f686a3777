#pragma once
// The frame loop and the eye views. Per frame: wait (XrFirst), retarget the XR cameras, locate the
// views and place the cameras (PostUpdate); around the engine's "render" system: begin the frame,
// acquire the swapchain image and register its two layers as the cameras' texture views, locate
// the views again, set the cameras' world transforms through the tracking root, wait for the
// image; after drawing: release it and end the frame with the projection layer.

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "engine/app/app.h"
#include "engine/render/camera.h"
#include "xr/openxr_layer/resources.h"

namespace openxr_layer {

class OxrRenderPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;

  /// The settings the program passes; false skips that step.
  bool spawn_cameras = true;
  bool default_wait_frame = true;
};

/// Paces frames in which no XR frame was waited for (before a session runs, after it ended, or
/// without a runtime): xrWaitFrame paces the renderer otherwise, and without it the loop would
/// keep a processor core busy.
struct XrIdlePacing {
  using Clock = std::chrono::steady_clock;
  std::chrono::nanoseconds period{16'666'667};
  Clock::time_point last{};
  /// How a frame waits for its start; empty: the calling thread sleeps.
  std::function<void(Clock::time_point)> wait_until;
};

/// Registers layer `layer` of `image` under XR_TEXTURE_VIEW_BASE + layer; returns the handle.
std::uint32_t register_view_texture(engine::render::ManualTextureViews& table, VkImage image,
                                    const OxrCurrentSessionConfig& config, std::uint32_t layer);

/// The located views merged into the stored ones by the validity flags.
void merge_views(std::vector<OxrView>& stored, const std::vector<OxrView>& located,
                 XrViewStateFlags flags);

/// The projection layer of this frame: views 0 and 1 over the full image; none without two
/// views.
struct ProjectionLayer {
  XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
  std::vector<XrCompositionLayerProjectionView> views;
};
std::optional<ProjectionLayer> build_projection_layer(XrSpace space, const OxrViews& views,
                                                      XrSwapchain swapchain,
                                                      const OxrCurrentSessionConfig& config);

}  // namespace openxr_layer
