#pragma once
// The XR runtime's plugins that take the render plugin's place when the glasses are an OpenXR
// runtime, and the session preferences. The runtime layer is not wired yet: the plugins carry
// the settings the AR space gives them, and the GPU device then comes from the XR layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "xr/xr_layer/session.h"

namespace xr {

#define ORVELXR_XR_PLUGIN(Name)               \
  class Name : public engine::app::Plugin {   \
   public:                                    \
    void build(engine::app::App&) override {} \
  };

using xr_layer::XrSessionPlugin;

/// The OpenXR instance: application name and version, the extensions to ask for.
class OxrInitPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
  std::string app_name;
  std::uint32_t app_version = 0;
  bool hand_tracking_extension = false;
};

ORVELXR_XR_PLUGIN(OxrEventsPlugin)

enum class ReferenceSpaceType { View, Local, Stage };

class OxrReferenceSpacePlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
  ReferenceSpaceType primary = ReferenceSpaceType::Local;
};

class OxrRenderPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
  bool spawn_cameras = false;
  bool default_wait_frame = false;
};

class HandTrackingPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}
  bool spawn_default_hands = false;
};

ORVELXR_XR_PLUGIN(XrCameraPlugin)
ORVELXR_XR_PLUGIN(OxrActionAttachingPlugin)
ORVELXR_XR_PLUGIN(OxrActionBindingPlugin)
ORVELXR_XR_PLUGIN(OxrActionSyncingPlugin)
ORVELXR_XR_PLUGIN(OxrOverlayPlugin)
ORVELXR_XR_PLUGIN(OxrSpatialPlugin)
ORVELXR_XR_PLUGIN(OxrSpacePatchingPlugin)
#undef ORVELXR_XR_PLUGIN

enum class EnvironmentBlendMode { Opaque, Additive, AlphaBlend };
enum class SwapchainFormat { Rgba8UnormSrgb };

/// Session preferences, in order of preference (a resource).
struct OxrSessionConfig {
  std::optional<std::vector<EnvironmentBlendMode>> blend_modes;
  std::optional<std::vector<SwapchainFormat>> formats =
      std::vector<SwapchainFormat>{SwapchainFormat::Rgba8UnormSrgb};
  std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> resolutions;
};

}  // namespace xr
