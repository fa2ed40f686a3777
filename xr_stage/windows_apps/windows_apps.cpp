#include "xr_stage/windows_apps/windows_apps.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/app/frame_demand.h"
#include "engine/ecs/world.h"
#include "platform/applications.h"
#include "platform/processes.h"
#include "xr_stage/windows_apps/ar_space_focus.h"
#include "xr_stage/windows_apps/log.h"
#include "xr_stage/windows_apps/scanner.h"

namespace xr_stage::windows_apps {
namespace {

namespace fs = std::filesystem;
using engine::ecs::Trigger;
using engine::ecs::World;

// The entry a catalog app was read from, when it can still be read.
std::optional<platform::DesktopEntry> read_entry(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return platform::read_desktop_entry(*path, platform::message_locale());
}

std::optional<std::string> folder_of(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) return std::nullopt;
  return parent.string();
}

struct Started {
  std::uint32_t pid = 0;
  bool match_by_process = false;
};

// The entry's own command with its program word replaced by the resolved target, in the
// entry's working folder or else the program's.
std::optional<Started> start_directly(const InstalledApp& app,
                                      const std::optional<platform::DesktopEntry>& entry) {
  std::vector<std::string> argv{*app.target_path};
  std::optional<std::string> working_dir = folder_of(*app.target_path);
  if (entry) {
    // An "env" prefix stays: the variables it sets may be what the app needs.
    if (auto args = platform::exec_arguments(*entry)) {
      const std::size_t at = platform::program_position(*args);
      if (at < args->size()) {
        (*args)[at] = *app.target_path;
        argv = std::move(*args);
      }
    }
    if (entry->working_dir && !entry->working_dir->empty()) working_dir = entry->working_dir;
  }
  auto pid = platform::spawn_detached(argv, working_dir);
  if (!pid) {
    log()->warn("Failed to spawn exe {}: {}, trying shortcut fallback...", *app.target_path,
                pid.error().text);
    return std::nullopt;
  }
  log()->info("Launched '{}' directly (PID {})", app.name, *pid);
  return Started{*pid, true};
}

// The entry's command as written, its program looked up in $PATH.
std::optional<Started> start_through_entry(const InstalledApp& app,
                                           const std::optional<platform::DesktopEntry>& entry) {
  const std::string path = app.shortcut_path.value_or("");
  if (!entry) {
    log()->warn("Failed to launch shortcut {}: {}", path, "the entry cannot be read");
    return std::nullopt;
  }
  auto argv = platform::exec_arguments(*entry);
  if (!argv) {
    log()->warn("Failed to launch shortcut {}: {}", path, argv.error().text);
    return std::nullopt;
  }
  auto pid = platform::spawn_detached(*argv, entry->working_dir);
  if (!pid) {
    log()->warn("Failed to launch shortcut {}: {}", path, pid.error().text);
    return std::nullopt;
  }
  log()->info("Launched '{}' via shortcut (cmd PID {})", app.name, *pid);
  return Started{*pid, false};
}

// Sleeps `period` unless a stop is asked for first; false when it was.
bool pause(std::stop_token stop, std::chrono::milliseconds period) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  return !wake.wait_for(lock, stop, period, [] { return false; });
}

void watch_for_launched_window(std::stop_token stop, std::shared_ptr<std::atomic<bool>> done,
                               std::shared_ptr<platform::DesktopWindows> desktop, InstalledApp app,
                               bool match_by_process, std::uint32_t process_id,
                               LaunchWatchTimings timings,
                               common_kox::Sender<LaunchedWindow> sender) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < timings.timeout) {
    if (!pause(stop, timings.poll)) break;
    if (auto found =
            find_app_window(*desktop, app, match_by_process, process_id, timings.restore_pause)) {
      log()->info("Detected newly launched window for '{}': '{}' (HWND: 0x{:X}, PID: {})", app.name,
                  found->title, found->hwnd, found->pid);
      (void)sender.try_send(std::move(*found));
      done->store(true);
      return;
    }
  }
  if (!stop.stop_requested()) {
    log()->warn("Timed out waiting for launched app '{}' window to appear (spawned PID: {})",
                app.name, process_id);
  }
  done->store(true);
}

void start_watcher(World& world, const InstalledApp& app, bool match_by_process,
                   std::uint32_t process_id) {
  auto& watchers = world.resource_mut<LaunchWatchers>();
  std::erase_if(watchers.running, [](const LaunchWatchers::Watcher& w) { return w.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    watchers.running.push_back(
        {done, std::jthread(watch_for_launched_window, done, platform::desktop_windows(), app,
                            match_by_process, process_id, world.resource<LaunchWatchTimings>(),
                            world.resource<LaunchedWindowSender>().sender)});
  } catch (const std::system_error& e) {
    // No thread to spare: the app still starts, its window is just not caught.
    log()->warn("Cannot watch for the window of '{}': {}", app.name, e.what());
  }
}

void observe_launch_app_request(Trigger<LaunchAppRequest> t, World& world) {
  const auto& catalog = world.resource<AppCatalog>();
  if (t->index >= catalog.apps.size()) {
    log()->warn("Windows Apps: unknown app index {}", t->index);
    return;
  }
  const InstalledApp app = catalog.apps[t->index];
  const auto desktop = platform::desktop_windows();
  const auto& timings = world.resource<LaunchWatchTimings>();
  if (auto open = find_app_window(*desktop, app, false, 0, timings.restore_pause)) {
    log()->info("App '{}' is already open! Grabbing existing window: '{}' (HWND: 0x{:X}, PID: {})",
                app.name, open->title, open->hwnd, open->pid);
    auto commands = world.commands();
    activate_app_window(*desktop, open->hwnd, open->title, open->rect, commands);
    keep_ar_space_focus(world);
    return;
  }
  log()->info("App '{}' is not open. Launching application...", app.name);
  const auto entry = read_entry(app.shortcut_path);
  std::optional<Started> started;
  if (app.target_path) started = start_directly(app, entry);
  if (!started && app.shortcut_path) started = start_through_entry(app, entry);
  const Started s = started.value_or(Started{});
  keep_ar_space_focus(world);
  start_watcher(world, app, s.match_by_process, s.pid);
}

// Opens every window the watchers have found since the last frame.
void poll_launched_windows(World& world) {
  const auto& receiver = world.resource<LaunchedWindowReceiver>().receiver;
  std::shared_ptr<platform::DesktopWindows> desktop;
  auto commands = world.commands();
  while (auto found = receiver.try_receive()) {
    if (!desktop) desktop = platform::desktop_windows();
    activate_app_window(*desktop, found->hwnd, found->title, found->rect, commands);
    keep_ar_space_focus(world);
  }
}

// Takes the background scan's catalog once it has arrived.
void receive_catalog(World& world) {
  auto& scan = world.resource_mut<AppCatalogScan>();
  if (!scan.thread.joinable()) return;
  auto apps = scan.result.try_receive();
  if (!apps) return;
  scan.thread.join();
  auto& catalog = world.resource_mut<AppCatalog>();
  catalog.apps = std::move(*apps);
  catalog.scanning = false;
}

// The scan on its own thread; none when no thread can be had.
std::optional<AppCatalogScan> start_catalog_scan(const World& world) {
  auto [sender, receiver] = common_kox::make_channel<std::vector<InstalledApp>>(1);
  engine::app::wake_on_arrival(world, receiver);
  AppCatalogScan scan{std::move(receiver), {}};
  try {
    scan.thread = std::jthread([sender = std::move(sender)](std::stop_token stop) {
      auto apps = scanner::scan_installed_apps(stop);
      if (!stop.stop_requested()) (void)sender.try_send(std::move(apps));
    });
  } catch (const std::system_error& e) {
    log()->warn("Cannot scan the installed apps in the background: {}", e.what());
    return std::nullopt;
  }
  return scan;
}

}  // namespace

void WindowsAppsPlugin::build(engine::app::App& app) {
  auto [sender, receiver] = common_kox::make_channel<LaunchedWindow>(0);
  engine::app::wake_on_arrival(app.world(), receiver);  // a found window wakes a sleeping loop
  if (auto scan = start_catalog_scan(app.world())) {
    app.insert_resource(AppCatalog{{}, true});
    app.insert_resource(std::move(*scan));
  } else {
    app.insert_resource(AppCatalog{scanner::scan_installed_apps()});
    app.init_resource<AppCatalogScan>();
  }
  app.insert_resource(LaunchedWindowSender{std::move(sender)});
  app.insert_resource(LaunchedWindowReceiver{std::move(receiver)});
  app.init_resource<LaunchWatchTimings>();
  app.init_resource<LaunchWatchers>();
  app.init_resource<ArSpaceFocusKept>();
  app.add_systems(engine::app::PreUpdate, receive_catalog);
  app.add_systems(engine::app::Update, poll_launched_windows);
  app.add_systems(engine::app::Update, hold_ar_space_focus);
  app.add_observer(observe_launch_app_request);
}

}  // namespace xr_stage::windows_apps
