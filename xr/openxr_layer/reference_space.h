#pragma once
// The session's primary reference space, made when a session is created and released before it
// is destroyed.

#include "engine/app/app.h"
#include "xr/openxr_layer/openxr.h"

namespace openxr_layer {

class OxrReferenceSpacePlugin : public engine::app::Plugin {
 public:
  OxrReferenceSpacePlugin() = default;
  explicit OxrReferenceSpacePlugin(XrReferenceSpaceType primary) : primary(primary) {}
  void build(engine::app::App& app) override;

  XrReferenceSpaceType primary = XR_REFERENCE_SPACE_TYPE_LOCAL;
};

}  // namespace openxr_layer
