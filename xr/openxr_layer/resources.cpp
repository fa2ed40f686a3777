#include "xr/openxr_layer/resources.h"

namespace openxr_layer {

void InstanceHandle::release() {
  if (instance != XR_NULL_HANDLE && fns.xrDestroyInstance) fns.xrDestroyInstance(instance);
  instance = XR_NULL_HANDLE;
}

void SessionHandle::release() {
  if (session != XR_NULL_HANDLE && instance && fns().xrDestroySession) {
    fns().xrDestroySession(session);
  }
  session = XR_NULL_HANDLE;
}

void SwapchainHandle::release() {
  if (swapchain != XR_NULL_HANDLE && session && session->fns().xrDestroySwapchain) {
    if (device) vkDeviceWaitIdle(device);
    session->fns().xrDestroySwapchain(swapchain);
  }
  swapchain = XR_NULL_HANDLE;
}

void SpaceHandle::release() {
  if (space != XR_NULL_HANDLE && session && session->fns().xrDestroySpace) {
    session->fns().xrDestroySpace(space);
  }
  space = XR_NULL_HANDLE;
}

}  // namespace openxr_layer

namespace openxr_layer {

void OxrTeardownList::release_all() {
  if (auto s = swapchain.lock()) s->release();
  for (auto& weak : spaces) {
    if (auto s = weak.lock()) s->release();
  }
  if (auto s = session.lock()) s->release();
  if (auto i = instance.lock()) i->release();
}

}  // namespace openxr_layer
