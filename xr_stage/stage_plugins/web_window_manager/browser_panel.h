#pragma once
// BrowserPanelPlugin: browser panels rendered by the web engine. It is given the engine's
// command-line switches, its runtime folder and the helper program of its render processes.
// The panels arrive with the web engine.

#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.h"

namespace xr_stage::stage_plugins::web_window_manager {

/// The web engine's default switches.
inline std::vector<std::string> default_browser_switches() {
  return {"disable-session-crashed-bubble"};
}

class BrowserPanelPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App&) override {}

  std::vector<std::string> switches = default_browser_switches();
  std::string runtime_folder;
  /// None: the engine looks for its helper itself.
  std::optional<std::string> helper_path;
};

}  // namespace xr_stage::stage_plugins::web_window_manager
