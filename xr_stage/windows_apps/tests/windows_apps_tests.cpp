#include "xr_stage/windows_apps/windows_apps.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <gtest/gtest.h>

#include "engine/window/window.h"
#include "platform/fake/fake_desktop_windows.h"
#include "platform/processes.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/log_capture.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xvfb_server.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/app_triggers.h"
#include "xr_stage/data/video_renderer_info.h"
#include "xr_stage/testing/panel_test_app.h"

namespace xr_stage::windows_apps {
namespace {

namespace fs = std::filesystem;
namespace rw = common_kox::data;
using engine::ecs::Trigger;
using engine::ecs::World;
using platform::FakeDesktopWindows;
using platform::WindowInfo;
using test_support::eventually;
using test_support::ScopedEnv;

constexpr const char* kLogger = "xr_stage::windows_apps";

struct OpenedScreens {
  std::vector<rw::RenderingWindow> screens;
};

// A process that lives while the test does; killed by its id.
class Sleeper {
 public:
  Sleeper() : pid_(*platform::spawn_detached({"sleep", "30"})) {}
  ~Sleeper() { ::kill(static_cast<pid_t>(pid_), SIGKILL); }
  std::uint32_t pid() const { return pid_; }

 private:
  std::uint32_t pid_;
};

WindowInfo window(std::uint64_t handle, std::uint32_t pid, std::string title,
                  platform::WindowRect rect = {10, 20, 1280, 720}) {
  WindowInfo w;
  w.handle = handle;
  w.process_id = pid;
  w.title = std::move(title);
  w.visible = true;
  w.rect = rect;
  return w;
}

class WindowsAppsTest : public ::testing::Test {
 protected:
  WindowsAppsTest() {
    app.add_plugins(WindowsAppsPlugin{});
    app.insert_resource(LaunchWatchTimings{std::chrono::milliseconds(10),
                                           std::chrono::milliseconds(2000),
                                           std::chrono::milliseconds(0)});
    app.init_resource<OpenedScreens>();
    app.add_observer([](Trigger<data::ActivateMonitorTrigger> t, World& w) {
      auto& opened = w.resource_mut<OpenedScreens>().screens;
      opened.insert(opened.end(), t->monitors.begin(), t->monitors.end());
    });
  }
  ~WindowsAppsTest() override {
    // Watchers end before the fake desktop goes.
    app.world().resource_mut<LaunchWatchers>().running.clear();
  }

  // The test's own catalog: the scan of the machine's entries is stopped first, so that it does
  // not replace it.
  void catalog(std::vector<InstalledApp> apps) {
    app.world().resource_mut<AppCatalogScan>().thread = {};
    app.world().resource_mut<AppCatalog>().apps = std::move(apps);
  }
  void launch(std::size_t index) {
    app.world().commands().trigger(LaunchAppRequest{index});
    app.update();
  }
  const std::vector<rw::RenderingWindow>& opened() {
    return app.world().resource<OpenedScreens>().screens;
  }
  // Runs frames until a screen opened or the time is up.
  bool frames_until_opened() {
    return eventually([&] {
      app.update();
      return !opened().empty();
    });
  }
  fs::path entry(const std::string& file, const std::string& exec) {
    const fs::path path = folder.path() / file;
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=App\nExec=" << exec << "\n";
    return path;
  }

  test_support::TempFolder folder;
  ScopedEnv data_home{"XDG_DATA_HOME", (folder.path() / "none").string()};
  ScopedEnv data_dirs{"XDG_DATA_DIRS", (folder.path() / "none").string()};
  ScopedEnv cache_home{"XDG_CACHE_HOME", (folder.path() / "cache").string()};
  std::shared_ptr<FakeDesktopWindows> desktop = std::make_shared<FakeDesktopWindows>();
  test_support::ScopedFacility<platform::DesktopWindows> facility{platform::set_desktop_windows,
                                                                  desktop};
  engine::app::App app;
};

TEST_F(WindowsAppsTest, an_index_past_the_catalog_only_warns) {
  catalog({{"Editor", "/bin/sleep", std::nullopt, std::nullopt, U'E'}});
  test_support::LogCapture logs;
  launch(1);
  EXPECT_TRUE(logs.has(kLogger, "warning|Windows Apps: unknown app index 1"));
  EXPECT_EQ(logs.of(kLogger).size(), 1u);
  EXPECT_TRUE(app.world().resource<LaunchWatchers>().running.empty());
}

TEST_F(WindowsAppsTest, an_open_minimised_window_is_restored_focused_and_opened_at_once) {
  Sleeper owner;
  WindowInfo w = window(0x1'0000'0042, owner.pid(), "  Notes - Editor ", {-5, 7, 85, 90});
  w.minimized = true;
  desktop->add_window(w);
  catalog({{"Editor", std::nullopt, std::nullopt, std::nullopt, U'E'}});
  test_support::LogCapture logs;
  launch(0);
  app.update();
  ASSERT_EQ(opened().size(), 1u);
  rw::RenderingWindow expected;
  expected.id = 0x42;  // the handle's low 32 bits
  expected.name = expected.friendly_name = "Notes - Editor";
  expected.x = -5;
  expected.y = 7;
  expected.width = expected.height = 100;  // 85 x 90 is raised to the smallest screen
  expected.scale_factor = 1.0;
  expected.window_type = rw::RenderingWindowType(rw::rendering_window_type::PickedTarget{true});
  expected.properties = {true, rw::Resolution::R1080p, rw::Fps::F60};
  EXPECT_EQ(opened()[0], expected);
  const auto calls = desktop->calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front().what, "restore");
  EXPECT_EQ(calls.back().what, "activate");
  EXPECT_TRUE(
      logs.has(kLogger, fmt::format("info|App 'Editor' is already open! Grabbing existing window: "
                                    "'Notes - Editor' (HWND: 0x100000042, PID: {})",
                                    owner.pid())));
  EXPECT_TRUE(logs.has(kLogger,
                       "info|Activating app window in AR: 'Notes - Editor' "
                       "(HWND: 0x100000042, 100x100)"));
  EXPECT_TRUE(app.world().resource<LaunchWatchers>().running.empty());
}

TEST_F(WindowsAppsTest, the_ar_space_takes_the_focus_back_until_a_lock_or_the_pointer_leaves) {
  Sleeper owner;
  desktop->add_window(window(0x42, owner.pid(), "Notes - Editor"));
  catalog({{"Editor", std::nullopt, std::nullopt, std::nullopt, U'E'}});
  app.init_resource<data::AppCursorLockState>();
  engine::window::Window ar_window;
  ar_window.physical_cursor_position = glm::dvec2(400, 300);
  const auto ar = app.world().spawn(ar_window, engine::window::PrimaryWindow{});
  auto& shown = *app.world().get_mut<engine::window::Window>(ar);
  const auto loses_focus_and_gets_it_back = [&] {
    shown.focused = false;  // the activated window took it
    app.update();
    return shown.focused;
  };
  EXPECT_FALSE(loses_focus_and_gets_it_back());  // nothing launched yet: the focus is the user's
  launch(0);
  EXPECT_TRUE(loses_focus_and_gets_it_back());
  EXPECT_TRUE(loses_focus_and_gets_it_back());  // and again, as long as it is needed
  app.world().resource_mut<data::AppCursorLockState>().active = true;
  EXPECT_FALSE(loses_focus_and_gets_it_back());  // the lock hands keys to the window itself
  app.world().resource_mut<data::AppCursorLockState>().active = false;
  EXPECT_FALSE(loses_focus_and_gets_it_back());

  launch(0);
  shown.physical_cursor_position.reset();  // the user went to the desktop
  EXPECT_FALSE(loses_focus_and_gets_it_back());
}

TEST_F(WindowsAppsTest, a_started_program_is_caught_by_its_process_when_its_window_appears) {
  // The entry's command, its program word replaced by the resolved program, its "env" kept.
  const fs::path file = entry("sleeper.desktop", "env ORVEL_LAUNCH_TEST=1 sleep 30");
  catalog({{"Sleeper", "/bin/sleep", file.string(), std::nullopt, U'S'}});
  test_support::LogCapture logs;
  launch(0);
  std::uint32_t pid = 0;
  for (const auto& line : logs.of(kLogger)) {
    std::smatch m;
    if (std::regex_match(line, m,
                         std::regex(R"(info\|Launched 'Sleeper' directly \(PID (\d+)\))"))) {
      pid = static_cast<std::uint32_t>(std::stoul(m[1]));
    }
  }
  ASSERT_NE(pid, 0u) << "no direct start";
  const auto proc = fs::path("/proc") / std::to_string(pid);
  // Once env has become sleep, the variable it set is in sleep's environment.
  EXPECT_TRUE(eventually([&] {
    const auto exe = platform::process_executable(pid);
    std::ifstream environ(proc / "environ", std::ios::binary);
    const std::string variables(std::istreambuf_iterator<char>(environ), {});
    return exe && fs::path(*exe).filename() == "sleep" &&
           variables.find(std::string("ORVEL_LAUNCH_TEST=1\0", 20)) != std::string::npos;
  }));
  // Its first window is a splash too small to count; the main window comes later and names
  // neither the app nor its program: the process id is what matches.
  desktop->add_window(window(7, pid, "Splash", {0, 0, 60, 60}));
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_TRUE(opened().empty());
  desktop->add_window(window(8, pid, "Untitled 1"));
  ASSERT_TRUE(frames_until_opened());
  EXPECT_EQ(opened()[0].id, 8u);
  EXPECT_EQ(opened()[0].width, 1280u);
  EXPECT_EQ(opened()[0].height, 720u);
  EXPECT_TRUE(eventually([&] {
    return logs.has(kLogger, fmt::format("info|Detected newly launched window for 'Sleeper': "
                                         "'Untitled 1' (HWND: 0x8, PID: {})",
                                         pid));
  }));
  ::kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST_F(WindowsAppsTest, an_app_known_by_its_entry_only_is_caught_by_its_title) {
  const fs::path file = entry("timer.desktop", "sleep 30");
  catalog({{"Egg Timer", std::nullopt, file.string(), std::nullopt, U'E'}});
  test_support::LogCapture logs;
  launch(0);
  std::uint32_t pid = 0;
  for (const auto& line : logs.of(kLogger)) {
    std::smatch m;
    if (std::regex_match(
            line, m, std::regex(R"(info\|Launched 'Egg Timer' via shortcut \(cmd PID (\d+)\))"))) {
      pid = static_cast<std::uint32_t>(std::stoul(m[1]));
    }
  }
  ASSERT_NE(pid, 0u) << "not started through its entry";
  // This route does not match by process: a window of it with another title does not count.
  desktop->add_window(window(9, pid, "Untitled"));
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_TRUE(opened().empty());
  desktop->update_window(window(9, pid, "Egg Timer - 3 minutes"));
  ASSERT_TRUE(frames_until_opened());
  EXPECT_EQ(opened()[0].name, "Egg Timer - 3 minutes");
  ::kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST_F(WindowsAppsTest, system_windows_never_count_and_names_match_by_title_or_program) {
  Sleeper owner;
  const InstalledApp settings_app{"Settings Tool", std::nullopt, std::nullopt, std::nullopt, U'S'};
  desktop->add_window(window(1, owner.pid(), "Settings"));
  desktop->add_window(window(2, owner.pid(), "Program Manager"));
  EXPECT_EQ(find_app_window(*desktop, settings_app, false, 0), std::nullopt);
  // "sleep" is the program of the window's process: an app called "Sleep Timer" holds it.
  const InstalledApp by_program{"Sleep Timer", std::nullopt, std::nullopt, std::nullopt, U'S'};
  desktop->add_window(window(3, owner.pid(), "Timer window"));
  const auto found = find_app_window(*desktop, by_program, false, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->hwnd, 3u);
  EXPECT_EQ(found->rect, (WindowEdges{10, 20, 1290, 740}));
  // A target whose program name is the process's program, whatever the title.
  const InstalledApp by_target{"Other", "/usr/bin/SLEEP", std::nullopt, std::nullopt, U'O'};
  EXPECT_EQ(find_app_window(*desktop, by_target, false, 0)->hwnd, 3u);
  // Tool windows and windows of this very process are passed over.
  FakeDesktopWindows other;
  WindowInfo tool = window(4, owner.pid(), "Sleep Timer");
  tool.tool_window = true;
  other.add_window(tool);
  other.add_window(window(5, static_cast<std::uint32_t>(::getpid()), "Sleep Timer"));
  EXPECT_EQ(find_app_window(other, by_program, false, 0), std::nullopt);
}

TEST_F(WindowsAppsTest, an_app_that_cannot_start_times_out_once_and_opens_nothing) {
  app.insert_resource(LaunchWatchTimings{
      std::chrono::milliseconds(10), std::chrono::milliseconds(100), std::chrono::milliseconds(0)});
  const fs::path bad = entry("bad.desktop", "\"unterminated");
  catalog({{"Nothing", std::nullopt, bad.string(), std::nullopt, U'N'}});
  test_support::LogCapture logs;
  launch(0);
  const std::string timeout =
      "warning|Timed out waiting for launched app 'Nothing' window to appear (spawned PID: 0)";
  ASSERT_TRUE(eventually([&] { return logs.has(kLogger, timeout); }));
  EXPECT_TRUE(logs.has(kLogger, "warning|Failed to launch shortcut " + bad.string() +
                                    ": unterminated quote in Exec"));
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(logs.count(kLogger, timeout), 1u);
  EXPECT_TRUE(opened().empty());
}

// A real X program started from its entry: its window is caught onto a panel.
TEST(WindowsAppsXvfb, a_started_xterm_is_caught_onto_a_panel) {
  if (!test_support::XvfbServer::installed() || !test_support::on_path("xterm")) {
    ORVELXR_FACILITY_SKIP() << "needs Xvfb and xterm";
  }
  auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  test_support::DisplayEnvironment display(*server);
  test_support::TempFolder folder;
  ScopedEnv data_home{"XDG_DATA_HOME", (folder.path() / "data").string()};
  ScopedEnv data_dirs{"XDG_DATA_DIRS", (folder.path() / "none").string()};
  ScopedEnv cache_home{"XDG_CACHE_HOME", (folder.path() / "cache").string()};
  fs::create_directories(folder.path() / "data/applications");
  std::ofstream(folder.path() / "data/applications/term.desktop")
      << "[Desktop Entry]\nType=Application\nName=Orvel Test Terminal\n"
         "Exec=xterm -T \"Orvel Test Terminal\" -geometry 100x30+40+50\n";
  // The X11 facility of this display, not one made for an earlier one.
  test_support::ScopedFacility<platform::DesktopWindows> facility{platform::set_desktop_windows,
                                                                  nullptr};
  // The panel plugin opens the screen, as in the AR space.
  auto made = testing::PanelTestApp::make(common_kox::data::CliArgs{}, [](engine::app::App& a) {
    a.init_resource<OpenedScreens>();
    a.add_observer([](Trigger<data::ActivateMonitorTrigger> t, World& w) {
      auto& opened = w.resource_mut<OpenedScreens>().screens;
      opened.insert(opened.end(), t->monitors.begin(), t->monitors.end());
    });
  });
  engine::app::App& app = *made;
  app.add_plugins(WindowsAppsPlugin{});
  ASSERT_TRUE(eventually([&] {
    app.update();
    return !app.world().resource<AppCatalog>().scanning;
  }));
  const auto& apps = app.world().resource<AppCatalog>().apps;
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].target_path, std::optional<std::string>("/usr/bin/xterm"));
  app.world().commands().trigger(LaunchAppRequest{0});
  const auto& opened = app.world().resource<OpenedScreens>().screens;
  ASSERT_TRUE(eventually(
      [&] {
        app.update();
        return !opened.empty();
      },
      std::chrono::seconds(15)));
  EXPECT_EQ(opened[0].name, "Orvel Test Terminal");
  EXPECT_GE(opened[0].width, 100u);
  EXPECT_EQ(opened[0].x, 40);
  EXPECT_EQ(opened[0].y, 50);
  // The window is on a panel that captures it by its id.
  int panels = 0;
  for (auto [e, info] : app.world().query<const data::VideoRendererInfo>()) {
    if (info.rendering_window.id == opened[0].id) ++panels;
  }
  EXPECT_EQ(panels, 1);
  // The xterm goes with the server; stop it by the pid its window names.
  if (const auto w = platform::desktop_windows()->window(opened[0].id)) {
    if (w->process_id != 0) ::kill(static_cast<pid_t>(w->process_id), SIGKILL);
  }
  app.world().resource_mut<LaunchWatchers>().running.clear();
}

}  // namespace
}  // namespace xr_stage::windows_apps
