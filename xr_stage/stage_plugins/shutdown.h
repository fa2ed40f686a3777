#pragma once
// ShutdownPlugin: leaving in order. A stop signal, handed over by `raise_exit_signal` (the
// program installs the platform's handler with it), becomes the engine's exit request; on the
// first exit request of any origin the cursor is freed, every panel's image, mesh and
// capture streams are released and the remaining streams stopped, the passthrough camera and the
// hand-detection worker are told to stop, and the glasses bridge is shut down (at most 50 ms),
// followed by a fixed 50 ms pause before the engine leaves its loop.

#include <chrono>

#include "engine/app/app.h"

namespace xr_stage::stage_plugins {

class ShutdownPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

/// Whether the exit preparation ran in this app (it runs once, on the main thread).
struct ExitPreparation {
  bool prepared = false;
};

/// The fixed pause after the bridge shutdown, so that the bridge's last writes settle.
inline constexpr std::chrono::milliseconds kExitPause{50};

/// What the stop-signal thread does when a signal arrives (tests raise it directly). Any thread.
void raise_exit_signal();

}  // namespace xr_stage::stage_plugins
