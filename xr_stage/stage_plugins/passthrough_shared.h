#pragma once
// What the passthrough camera thread, the hand-detection thread and the engine share.

#include <atomic>
#include <memory>

namespace xr_stage::stage_plugins {

/// The channels between the passthrough threads and the engine (a resource).
struct PassthroughHandTrackingChannels {
  /// Set at exit: the hand-detection worker ends on its own when it sees it.
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace xr_stage::stage_plugins
