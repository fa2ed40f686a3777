#pragma once
// The console's stop signals (SIGINT, SIGTERM, SIGHUP: Ctrl-C, a closed terminal, a kill), caught
// once per process and handed to a callback on a waiting thread of their own, never in signal
// context.

#include <functional>

namespace platform {

/// Installs the handler and its waiting thread, which runs `on_stop` once for every signal that
/// arrives and lives until the process ends. Once per process: false when it was installed
/// before or could not be.
bool install_stop_signal_handler(std::function<void()> on_stop);

}  // namespace platform
