#pragma once
// What the passthrough camera thread, the hand-detection thread and the engine share.

#include <stop_token>

namespace xr_stage::stage_plugins {

/// The channels between the passthrough threads and the engine (a resource).
struct PassthroughHandTrackingChannels {
  /// Requested at exit: the hand-detection worker ends on its own when its token sees it.
  std::stop_source stop;
};

}  // namespace xr_stage::stage_plugins
