#include "xr/openxr_layer/reference_space.h"

#include "xr/openxr_layer/error.h"
#include "xr/openxr_layer/log.h"
#include "xr/openxr_layer/resources.h"
#include "xr/openxr_layer/result_description.h"
#include "xr/xr_layer/session.h"

namespace openxr_layer {

void OxrReferenceSpacePlugin::build(engine::app::App& app) {
  const XrReferenceSpaceType type = primary;
  app.add_systems(xr_layer::XrSessionCreated, [type](engine::ecs::World& world) {
    const auto* session = world.get_resource<OxrSession>();
    if (!session) return;
    XrReferenceSpaceCreateInfo info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    info.referenceSpaceType = type;
    info.poseInReferenceSpace.orientation.w = 1.0f;
    auto handle = std::make_shared<SpaceHandle>();
    handle->session = session->handle;
    if (const XrResult r =
            session->fns().xrCreateReferenceSpace(session->raw(), &info, &handle->space);
        XR_FAILED(r)) {
      handle->space = XR_NULL_HANDLE;
      if (r == XR_ERROR_EXTENSION_NOT_PRESENT) {
        log()->error("Required Extension for Reference Space not loaded");
      } else {
        log()->error("Error while creating reference space: {}", result_description(r));
      }
      return;
    }
    if (auto* teardown = world.get_resource<OxrTeardown>()) {
      teardown->list->spaces.push_back(handle);
    }
    world.insert_resource(XrPrimaryReferenceSpace{std::move(handle)});
  });
  app.add_systems(xr_layer::XrPreDestroySession, [](engine::ecs::World& world) {
    world.remove_resource<XrPrimaryReferenceSpace>();
  });
}

}  // namespace openxr_layer
