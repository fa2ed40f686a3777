#pragma once
// WindowsAppsPlugin: the installed-apps catalog (scanned in the background), starting a catalog
// app, and catching the app's window onto a virtual screen. A start that finds no open window
// leaves a watcher thread that looks for the new window and hands it to the main thread through the
// launched-window channel.

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <stop_token>
#include <thread>

#include "engine/app/app.h"
#include "shared/common_kox/channel.h"
#include "xr_stage/windows_apps/app_window.h"
#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::windows_apps {

/// Resources: the two ends of the unbounded launched-window channel.
struct LaunchedWindowSender {
  common_kox::Sender<LaunchedWindow> sender;
};
struct LaunchedWindowReceiver {
  common_kox::Receiver<LaunchedWindow> receiver;
};

/// Resource: how a watcher looks for a new window. Tests shorten them.
struct LaunchWatchTimings {
  std::chrono::milliseconds poll{250};
  std::chrono::milliseconds timeout{10'000};
  std::chrono::milliseconds restore_pause = kRestorePause;
};

/// Resource: the running watcher threads; each ends on its own within the time-out, and the
/// rest are stopped and joined when the app ends.
struct LaunchWatchers {
  struct Watcher {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::vector<Watcher> running;
};

/// Resource: the catalog scan, which runs on a thread of its own so that no icon holds up the
/// start; its result replaces the catalog's apps on the frame it arrives. A scan still running
/// when the app ends is stopped and joined.
struct AppCatalogScan {
  common_kox::Receiver<std::vector<InstalledApp>> result;
  std::jthread thread;
};

class WindowsAppsPlugin : public engine::app::Plugin {
 public:
  void build(engine::app::App& app) override;
};

}  // namespace xr_stage::windows_apps
