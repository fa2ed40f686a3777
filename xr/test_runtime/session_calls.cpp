// Sessions and their states, reference spaces, swapchains, frames and views, on a fake clock:
// a frame wait never blocks, it moves the clock on by one period.

#include <algorithm>

#include "xr/test_runtime/runtime_state.h"

namespace xr::test_runtime {
namespace {

constexpr XrSystemId kSystemId = 7;

Session* find_session(State& s, XrSession handle) {
  auto it = s.sessions.find(handle);
  return it == s.sessions.end() ? nullptr : &it->second;
}

bool should_render(const Session& session) {
  return session.state == XR_SESSION_STATE_VISIBLE || session.state == XR_SESSION_STATE_FOCUSED;
}

XrSession session_of(State& s, XrSwapchain) {
  return s.sessions.empty() ? XR_NULL_HANDLE : s.sessions.begin()->first;
}

const XrGraphicsBindingVulkanKHR* vulkan_binding(const void* next) {
  for (auto* h = static_cast<const XrBaseInStructure*>(next); h; h = h->next) {
    if (h->type == XR_TYPE_GRAPHICS_BINDING_VULKAN_KHR) {
      return reinterpret_cast<const XrGraphicsBindingVulkanKHR*>(h);
    }
  }
  return nullptr;
}

XRAPI_ATTR XrResult XRAPI_CALL create_session(XrInstance instance, const XrSessionCreateInfo* info,
                                              XrSession* out) {
  ORVELXR_RUNTIME_ENTER("xrCreateSession");
  if (instance != s.instance || !info || !out) return XR_ERROR_HANDLE_INVALID;
  if (info->systemId != kSystemId) return XR_ERROR_SYSTEM_INVALID;
  if (!s.requirements_queried) return XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING;
  const auto* binding = vulkan_binding(info->next);
  if (!binding || !s.vulkan || binding->instance != s.vulkan->instance ||
      binding->physicalDevice != s.vulkan->physical || binding->device != s.vulkan->device) {
    return XR_ERROR_GRAPHICS_DEVICE_INVALID;
  }
  if (!s.sessions.empty()) return XR_ERROR_LIMIT_REACHED;
  s.overlay_structures = 0;
  for (auto* h = static_cast<const XrBaseInStructure*>(info->next); h; h = h->next) {
    if (h->type == XR_TYPE_SESSION_CREATE_INFO_OVERLAY_EXTX) ++s.overlay_structures;
  }
  if (s.overlay_structures > 0 && !s.enabled(XR_EXTX_OVERLAY_EXTENSION_NAME)) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  Session session;
  session.vulkan = *s.vulkan;
  session.vulkan.queue_family = binding->queueFamilyIndex;
  session.vulkan.queue_index = binding->queueIndex;
  const auto handle = s.make_handle<XrSession>();
  s.sessions.emplace(handle, session);
  *out = handle;
  queue_state(s, handle, XR_SESSION_STATE_IDLE);
  if (s.config.auto_script) queue_state(s, handle, XR_SESSION_STATE_READY);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_session(XrSession handle) {
  ORVELXR_RUNTIME_ENTER("xrDestroySession");
  Session* session = find_session(s, handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  // Children go with their session.
  for (auto it = s.swapchains.begin(); it != s.swapchains.end();) {
    destroy_swapchain_images(s, *session, it->second);
    it = s.swapchains.erase(it);
  }
  s.spaces.clear();
  s.action_spaces.clear();
  s.hand_trackers.clear();
  for (auto& [set, record] : s.action_sets) record.attached = false;
  s.synced = false;
  s.sessions.erase(handle);
  std::erase_if(s.events, [&](const XrEventDataBuffer& e) {
    return e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED &&
           reinterpret_cast<const XrEventDataSessionStateChanged&>(e).session == handle;
  });
  write_record(s);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL begin_session(XrSession handle, const XrSessionBeginInfo* info) {
  ORVELXR_RUNTIME_ENTER("xrBeginSession");
  Session* session = find_session(s, handle);
  if (!session || !info) return XR_ERROR_HANDLE_INVALID;
  if (session->begun) return XR_ERROR_SESSION_RUNNING;
  if (session->state != XR_SESSION_STATE_READY) return XR_ERROR_SESSION_NOT_READY;
  if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) {
    return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  }
  session->begun = true;
  if (s.config.auto_script) queue_state(s, handle, XR_SESSION_STATE_SYNCHRONIZED);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL end_session(XrSession handle) {
  ORVELXR_RUNTIME_ENTER("xrEndSession");
  Session* session = find_session(s, handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!session->begun) return XR_ERROR_SESSION_NOT_RUNNING;
  if (session->state != XR_SESSION_STATE_STOPPING) return XR_ERROR_SESSION_NOT_STOPPING;
  session->begun = false;
  session->frame_waited = session->frame_begun = false;
  if (s.config.auto_script) {
    queue_state(s, handle, XR_SESSION_STATE_IDLE);
    queue_state(s, handle, XR_SESSION_STATE_EXITING);
  }
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL request_exit_session(XrSession handle) {
  ORVELXR_RUNTIME_ENTER("xrRequestExitSession");
  Session* session = find_session(s, handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!session->begun) return XR_ERROR_SESSION_NOT_RUNNING;
  session->exit_requested = true;
  if (s.config.auto_script) queue_state(s, handle, XR_SESSION_STATE_STOPPING);
  return XR_SUCCESS;
}

// ---- reference spaces ----

XRAPI_ATTR XrResult XRAPI_CALL enumerate_reference_spaces(XrSession handle, std::uint32_t capacity,
                                                          std::uint32_t* count,
                                                          XrReferenceSpaceType* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateReferenceSpaces");
  if (!find_session(s, handle)) return XR_ERROR_HANDLE_INVALID;
  const std::vector<XrReferenceSpaceType> types = {
      XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL, XR_REFERENCE_SPACE_TYPE_STAGE};
  return fill(capacity, count, out, types,
              [](XrReferenceSpaceType t, XrReferenceSpaceType& o) { o = t; });
}

XRAPI_ATTR XrResult XRAPI_CALL create_reference_space(XrSession handle,
                                                      const XrReferenceSpaceCreateInfo* info,
                                                      XrSpace* out) {
  ORVELXR_RUNTIME_ENTER("xrCreateReferenceSpace");
  if (!find_session(s, handle) || !info || !out) return XR_ERROR_HANDLE_INVALID;
  if (info->referenceSpaceType < XR_REFERENCE_SPACE_TYPE_VIEW ||
      info->referenceSpaceType > XR_REFERENCE_SPACE_TYPE_STAGE) {
    return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
  }
  const auto space = s.make_handle<XrSpace>();
  s.spaces.emplace(space, info->referenceSpaceType);
  *out = space;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_space(XrSpace space) {
  ORVELXR_RUNTIME_ENTER("xrDestroySpace");
  return s.spaces.erase(space) > 0 ? XR_SUCCESS : XR_ERROR_HANDLE_INVALID;
}

XRAPI_ATTR XrResult XRAPI_CALL locate_space(XrSpace space, XrSpace base, XrTime time,
                                            XrSpaceLocation* out) {
  ORVELXR_RUNTIME_ENTER("xrLocateSpace");
  if (!s.spaces.count(space) || !s.spaces.count(base) || !out) return XR_ERROR_HANDLE_INVALID;
  if (time <= 0) return XR_ERROR_TIME_INVALID;
  out->locationFlags =
      XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
      XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
  out->pose = {{0, 0, 0, 1}, {0, 0, 0}};
  if (auto pose = action_space_pose(s, space)) {
    out->pose = pose->first;
    out->locationFlags = pose->second;
  }
  return XR_SUCCESS;
}

// ---- swapchains ----

XRAPI_ATTR XrResult XRAPI_CALL enumerate_formats(XrSession handle, std::uint32_t capacity,
                                                 std::uint32_t* count, std::int64_t* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateSwapchainFormats");
  if (!find_session(s, handle)) return XR_ERROR_HANDLE_INVALID;
  return fill(capacity, count, out, s.config.formats,
              [](std::int64_t f, std::int64_t& o) { o = f; });
}

XRAPI_ATTR XrResult XRAPI_CALL create_swapchain(XrSession handle, const XrSwapchainCreateInfo* info,
                                                XrSwapchain* out) {
  ORVELXR_RUNTIME_ENTER("xrCreateSwapchain");
  Session* session = find_session(s, handle);
  if (!session || !info || !out) return XR_ERROR_HANDLE_INVALID;
  if (std::find(s.config.formats.begin(), s.config.formats.end(), info->format) ==
      s.config.formats.end()) {
    return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
  }
  if (info->width == 0 || info->height == 0 || info->arraySize == 0 || info->mipCount != 1 ||
      info->faceCount != 1 || info->sampleCount != 1 || info->width > 4096 || info->height > 4096) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  Swapchain chain;
  chain.info = *info;
  chain.info.next = nullptr;
  if (const XrResult r = create_swapchain_images(s, *session, chain); XR_FAILED(r)) return r;
  const auto swapchain = s.make_handle<XrSwapchain>();
  s.swapchains.emplace(swapchain, std::move(chain));
  *out = swapchain;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_swapchain(XrSwapchain handle) {
  ORVELXR_RUNTIME_ENTER("xrDestroySwapchain");
  auto it = s.swapchains.find(handle);
  if (it == s.swapchains.end()) return XR_ERROR_HANDLE_INVALID;
  if (Session* session = find_session(s, session_of(s, handle))) {
    destroy_swapchain_images(s, *session, it->second);
  }
  s.swapchains.erase(it);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_images(XrSwapchain handle, std::uint32_t capacity,
                                                std::uint32_t* count,
                                                XrSwapchainImageBaseHeader* out) {
  ORVELXR_RUNTIME_ENTER("xrEnumerateSwapchainImages");
  auto it = s.swapchains.find(handle);
  if (it == s.swapchains.end()) return XR_ERROR_HANDLE_INVALID;
  auto* images = reinterpret_cast<XrSwapchainImageVulkanKHR*>(out);
  if (capacity > 0 && images && images[0].type != XR_TYPE_SWAPCHAIN_IMAGE_VULKAN_KHR) {
    return XR_ERROR_VALIDATION_FAILURE;
  }
  return fill(capacity, count, images, it->second.images,
              [](const SwapchainImage& i, XrSwapchainImageVulkanKHR& o) { o.image = i.image; });
}

XRAPI_ATTR XrResult XRAPI_CALL acquire_image(XrSwapchain handle, const XrSwapchainImageAcquireInfo*,
                                             std::uint32_t* index) {
  ORVELXR_RUNTIME_ENTER("xrAcquireSwapchainImage");
  auto it = s.swapchains.find(handle);
  Session* session = find_session(s, session_of(s, handle));
  if (it == s.swapchains.end() || !session || !index) return XR_ERROR_HANDLE_INVALID;
  auto& chain = it->second;
  if (chain.acquired.size() == chain.images.size()) return XR_ERROR_CALL_ORDER_INVALID;
  const std::uint32_t next = chain.next;
  if (const XrResult r = prepare_acquired_image(s, *session, chain, next); XR_FAILED(r)) return r;
  chain.next = (next + 1) % static_cast<std::uint32_t>(chain.images.size());
  chain.acquired.push_back(next);
  *index = next;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL wait_image(XrSwapchain handle,
                                          const XrSwapchainImageWaitInfo* info) {
  ORVELXR_RUNTIME_ENTER("xrWaitSwapchainImage");
  auto it = s.swapchains.find(handle);
  if (it == s.swapchains.end() || !info) return XR_ERROR_HANDLE_INVALID;
  auto& chain = it->second;
  if (chain.acquired.empty() || chain.waited) return XR_ERROR_CALL_ORDER_INVALID;
  chain.waited = true;  // the fake compositor never holds an image
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL release_image(XrSwapchain handle,
                                             const XrSwapchainImageReleaseInfo*) {
  ORVELXR_RUNTIME_ENTER("xrReleaseSwapchainImage");
  auto it = s.swapchains.find(handle);
  if (it == s.swapchains.end()) return XR_ERROR_HANDLE_INVALID;
  auto& chain = it->second;
  if (!chain.waited) return XR_ERROR_CALL_ORDER_INVALID;
  chain.last_released = chain.acquired.front();
  chain.acquired.pop_front();
  chain.waited = false;
  return XR_SUCCESS;
}

// ---- frames ----

XRAPI_ATTR XrResult XRAPI_CALL wait_frame(XrSession handle, const XrFrameWaitInfo*,
                                          XrFrameState* out) {
  ORVELXR_RUNTIME_ENTER("xrWaitFrame");
  Session* session = find_session(s, handle);
  if (!session || !out) return XR_ERROR_HANDLE_INVALID;
  if (!session->begun) return XR_ERROR_SESSION_NOT_RUNNING;
  s.clock += kFramePeriod;
  out->predictedDisplayTime = s.clock + kFramePeriod;
  out->predictedDisplayPeriod = kFramePeriod;
  out->shouldRender = should_render(*session) ? XR_TRUE : XR_FALSE;
  session->frame_waited = true;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL begin_frame(XrSession handle, const XrFrameBeginInfo*) {
  ORVELXR_RUNTIME_ENTER("xrBeginFrame");
  Session* session = find_session(s, handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!session->begun) return XR_ERROR_SESSION_NOT_RUNNING;
  if (!session->frame_waited) return XR_ERROR_CALL_ORDER_INVALID;
  session->frame_waited = false;
  if (session->frame_begun) return XR_FRAME_DISCARDED;
  session->frame_begun = true;
  return XR_SUCCESS;
}

XrResult take_projection(State& s, const Session& session, const XrCompositionLayerProjection& p,
                         SubmittedFrame& frame) {
  if (!s.spaces.count(p.space) || p.viewCount != 2 || !p.views) return XR_ERROR_LAYER_INVALID;
  const XrSwapchain swapchain = p.views[0].subImage.swapchain;
  auto it = s.swapchains.find(swapchain);
  if (it == s.swapchains.end()) return XR_ERROR_HANDLE_INVALID;
  const auto& chain = it->second;
  if (!chain.last_released) return XR_ERROR_LAYER_INVALID;
  frame.has_projection = true;
  frame.layer_flags = p.layerFlags;
  for (std::uint32_t i = 0; i < p.viewCount; ++i) {
    const auto& v = p.views[i];
    if (v.type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW ||
        v.subImage.imageArrayIndex >= chain.info.arraySize) {
      return XR_ERROR_VALIDATION_FAILURE;
    }
    if (v.subImage.imageRect.offset.x < 0 || v.subImage.imageRect.offset.y < 0 ||
        v.subImage.imageRect.offset.x + v.subImage.imageRect.extent.width >
            static_cast<std::int32_t>(chain.info.width) ||
        v.subImage.imageRect.offset.y + v.subImage.imageRect.extent.height >
            static_cast<std::int32_t>(chain.info.height)) {
      return XR_ERROR_SWAPCHAIN_RECT_INVALID;
    }
    XrCompositionLayerProjectionView copy = v;
    copy.next = nullptr;
    frame.views.push_back(copy);
  }
  frame.width = chain.info.width;
  frame.height = chain.info.height;
  frame.format = chain.info.format;
  return read_back(s, session, chain, *chain.last_released, frame);
}

XRAPI_ATTR XrResult XRAPI_CALL end_frame(XrSession handle, const XrFrameEndInfo* info) {
  ORVELXR_RUNTIME_ENTER("xrEndFrame");
  Session* session = find_session(s, handle);
  if (!session || !info) return XR_ERROR_HANDLE_INVALID;
  if (!session->begun) return XR_ERROR_SESSION_NOT_RUNNING;
  if (!session->frame_begun) return XR_ERROR_CALL_ORDER_INVALID;
  if (info->displayTime <= 0) return XR_ERROR_TIME_INVALID;
  if (std::find(s.config.blend_modes.begin(), s.config.blend_modes.end(),
                info->environmentBlendMode) == s.config.blend_modes.end()) {
    return XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED;
  }
  if (info->layerCount > 16 || (info->layerCount > 0 && !info->layers)) {
    return XR_ERROR_LAYER_LIMIT_EXCEEDED;
  }
  SubmittedFrame frame;
  frame.display_time = info->displayTime;
  frame.blend_mode = info->environmentBlendMode;
  frame.layer_count = info->layerCount;
  for (std::uint32_t i = 0; i < info->layerCount; ++i) {
    const auto* layer = info->layers[i];
    if (!layer) return XR_ERROR_LAYER_INVALID;
    if (layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION && !frame.has_projection) {
      const auto& p = *reinterpret_cast<const XrCompositionLayerProjection*>(layer);
      if (const XrResult r = take_projection(s, *session, p, frame); XR_FAILED(r)) return r;
    }
  }
  session->frame_begun = false;
  s.last_frame = std::move(frame);
  ++s.frames_ended;
  if (s.config.auto_script) {
    if (session->state == XR_SESSION_STATE_SYNCHRONIZED) {
      queue_state(s, handle, XR_SESSION_STATE_VISIBLE);
      queue_state(s, handle, XR_SESSION_STATE_FOCUSED);
    }
    if (s.config.exit_after_frames > 0 && s.frames_ended == s.config.exit_after_frames) {
      queue_state(s, handle, XR_SESSION_STATE_STOPPING);
    }
  }
  if (s.frames_ended % 10 == 0) write_record(s);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL locate_views(XrSession handle, const XrViewLocateInfo* info,
                                            XrViewState* view_state, std::uint32_t capacity,
                                            std::uint32_t* count, XrView* out) {
  ORVELXR_RUNTIME_ENTER("xrLocateViews");
  if (!find_session(s, handle) || !info || !view_state) return XR_ERROR_HANDLE_INVALID;
  if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) {
    return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  }
  if (!s.spaces.count(info->space)) return XR_ERROR_HANDLE_INVALID;
  if (info->displayTime <= 0) return XR_ERROR_TIME_INVALID;
  view_state->viewStateFlags = s.view_flags;
  return fill(capacity, count, out, s.views, [](const ViewPose& v, XrView& o) {
    o.pose = {v.orientation, v.position};
    o.fov = v.fov;
  });
}

}  // namespace

PFN_xrVoidFunction session_function(const std::string& name) {
  static const std::map<std::string, PFN_xrVoidFunction> table = {
      {"xrCreateSession", reinterpret_cast<PFN_xrVoidFunction>(&create_session)},
      {"xrDestroySession", reinterpret_cast<PFN_xrVoidFunction>(&destroy_session)},
      {"xrBeginSession", reinterpret_cast<PFN_xrVoidFunction>(&begin_session)},
      {"xrEndSession", reinterpret_cast<PFN_xrVoidFunction>(&end_session)},
      {"xrRequestExitSession", reinterpret_cast<PFN_xrVoidFunction>(&request_exit_session)},
      {"xrEnumerateReferenceSpaces",
       reinterpret_cast<PFN_xrVoidFunction>(&enumerate_reference_spaces)},
      {"xrCreateReferenceSpace", reinterpret_cast<PFN_xrVoidFunction>(&create_reference_space)},
      {"xrDestroySpace", reinterpret_cast<PFN_xrVoidFunction>(&destroy_space)},
      {"xrLocateSpace", reinterpret_cast<PFN_xrVoidFunction>(&locate_space)},
      {"xrEnumerateSwapchainFormats", reinterpret_cast<PFN_xrVoidFunction>(&enumerate_formats)},
      {"xrCreateSwapchain", reinterpret_cast<PFN_xrVoidFunction>(&create_swapchain)},
      {"xrDestroySwapchain", reinterpret_cast<PFN_xrVoidFunction>(&destroy_swapchain)},
      {"xrEnumerateSwapchainImages", reinterpret_cast<PFN_xrVoidFunction>(&enumerate_images)},
      {"xrAcquireSwapchainImage", reinterpret_cast<PFN_xrVoidFunction>(&acquire_image)},
      {"xrWaitSwapchainImage", reinterpret_cast<PFN_xrVoidFunction>(&wait_image)},
      {"xrReleaseSwapchainImage", reinterpret_cast<PFN_xrVoidFunction>(&release_image)},
      {"xrWaitFrame", reinterpret_cast<PFN_xrVoidFunction>(&wait_frame)},
      {"xrBeginFrame", reinterpret_cast<PFN_xrVoidFunction>(&begin_frame)},
      {"xrEndFrame", reinterpret_cast<PFN_xrVoidFunction>(&end_frame)},
      {"xrLocateViews", reinterpret_cast<PFN_xrVoidFunction>(&locate_views)},
  };
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace xr::test_runtime
