#pragma once
// Hand tracking through XR_EXT_hand_tracking: a default pair of hands spawned with each session,
// their 26 joints located once a frame, removed before the session goes. Without the extension
// the hands exist but are never located.

#include <memory>

#include "engine/app/app.h"
#include "xr/openxr_layer/resources.h"
#include "xr/xr_layer/hands.h"

namespace openxr_layer {

struct HandTrackerHandle {
  std::shared_ptr<SessionHandle> session;
  XrHandTrackerEXT tracker = XR_NULL_HANDLE;
  HandTrackerHandle() = default;
  HandTrackerHandle(const HandTrackerHandle&) = delete;
  HandTrackerHandle& operator=(const HandTrackerHandle&) = delete;
  ~HandTrackerHandle();
};

/// On a tracker entity: its runtime tracker, destroyed with the last copy.
struct OxrHandTracker {
  std::shared_ptr<HandTrackerHandle> handle;
};
struct DefaultHandTracker {};
struct DefaultHandBone {};

class HandTrackingPlugin : public engine::app::Plugin {
 public:
  HandTrackingPlugin() = default;
  explicit HandTrackingPlugin(bool default_hands) : default_hands(default_hands) {}
  void build(engine::app::App& app) override;

  bool default_hands = true;
};

/// Locates every tracker's joints (PreUpdate, while the session runs).
void locate_hands(engine::ecs::World& world);

}  // namespace openxr_layer
