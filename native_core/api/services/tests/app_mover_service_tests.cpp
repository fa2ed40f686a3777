#include "native_core/api/services/app_mover_service.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "native_core/api/services/tests/service_test_support.h"
#include "platform/fake/fake_desktop_windows.h"
#include "platform/processes.h"

namespace native_core::api::services {
namespace {

namespace fs = std::filesystem;
using platform::WindowInfo;
using platform::WindowRect;
using Call = platform::FakeDesktopWindows::Call;
using testing::eventually;

// A process whose executable is /usr/bin/sleep, as the owner of fake windows.
class SleepingProcess {
 public:
  SleepingProcess() : pid_(*platform::spawn_detached({"sleep", "30"})) {}
  ~SleepingProcess() { ::kill(static_cast<pid_t>(pid_), SIGKILL); }
  std::uint32_t pid() const { return pid_; }

 private:
  std::uint32_t pid_;
};

constexpr std::uint32_t kOwnPid = 4242;
constexpr std::uint32_t kGonePid = 0x3FFFFFF0;  // above any process id the kernel hands out

WindowInfo window(std::uint64_t handle, std::uint32_t pid, std::string title, WindowRect rect) {
  WindowInfo w;
  w.handle = handle;
  w.process_id = pid;
  w.title = std::move(title);
  w.visible = true;
  w.rect = rect;
  return w;
}

class AppMoverTest : public ::testing::Test {
 protected:
  AppMoverOptions options(std::chrono::milliseconds search = std::chrono::seconds(3)) {
    AppMoverOptions o;
    o.windows = windows_;
    o.icon_cache = cache_.path().string();
    o.own_process_id = kOwnPid;
    o.settle = std::chrono::milliseconds(1);
    o.poll = std::chrono::milliseconds(10);
    o.search = search;
    o.follow = std::chrono::milliseconds(300);
    return o;
  }
  std::string write_entry(const std::string& name, const std::string& exec) {
    const auto path = entries_.path() / (name + ".desktop");
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec
                        << "\n";
    return path.string();
  }

  std::shared_ptr<platform::FakeDesktopWindows> windows_ =
      std::make_shared<platform::FakeDesktopWindows>();
  testing::TempFolder cache_;
  testing::TempFolder entries_;
  SleepingProcess sleeper_;
};

TEST_F(AppMoverTest, lists_the_windows_worth_moving) {
  const WindowRect big{0, 0, 800, 600};
  windows_->add_window(window(1, sleeper_.pid(), "  Editor  ", big));
  windows_->add_window(window(2, kOwnPid, "Our own UI", big));
  windows_->add_window(window(3, 0, "No process", big));
  windows_->add_window(window(4, sleeper_.pid(), "SETTINGS", big));
  windows_->add_window(window(5, sleeper_.pid(), "Program Manager", big));
  windows_->add_window(window(6, sleeper_.pid(), "OrvelXR Riridid", big));
  windows_->add_window(window(7, sleeper_.pid(), "orvelxr helper", big));
  windows_->add_window(window(8, sleeper_.pid(), "Narrow", {0, 0, 49, 600}));
  windows_->add_window(window(9, sleeper_.pid(), "Small", {5, 6, 50, 50}));
  windows_->add_window(window(10, sleeper_.pid(), " \u00A0 ", big));
  auto hidden = window(11, sleeper_.pid(), "Hidden", big);
  hidden.visible = false;
  windows_->add_window(hidden);
  auto minimized = hidden;
  minimized.handle = 12;
  minimized.title = "Minimized";
  minimized.minimized = true;
  windows_->add_window(minimized);
  windows_->add_window(window(13, kGonePid, "Unknown program", big));

  AppMover mover(options());
  const auto listed = mover.list_open_windows();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].hwnd, 1u);
  EXPECT_EQ(listed[0].title, "Editor");
  EXPECT_EQ(listed[0].app_name, "Sleep");
  EXPECT_EQ(listed[0].process_id, sleeper_.pid());
  EXPECT_EQ(listed[0].icon_path, std::nullopt);  // the window offers no icon
  EXPECT_EQ(listed[1].hwnd, 9u);
  EXPECT_EQ((std::array{listed[1].x, listed[1].y, listed[1].width, listed[1].height}),
            (std::array{5, 6, 50, 50}));
  EXPECT_EQ(listed[2].hwnd, 12u);
  EXPECT_EQ(listed[3].app_name, "Unknown program");
  EXPECT_EQ(listed[3].icon_path, std::nullopt);
}

TEST_F(AppMoverTest, a_window_icon_is_cached_under_its_programs_name) {
  windows_->add_window(window(1, sleeper_.pid(), "Editor", {0, 0, 800, 600}));
  platform::WindowIcon icon{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  windows_->set_icon(1, icon);
  AppMover mover(options());
  const auto first = mover.list_open_windows();
  ASSERT_TRUE(first[0].icon_path);
  EXPECT_EQ(fs::path(*first[0].icon_path).parent_path(), cache_.path());

  windows_->set_icon(1, {});  // served from the cache from now on
  const auto second = mover.list_open_windows();
  EXPECT_EQ(second[0].icon_path, first[0].icon_path);
}

TEST_F(AppMoverTest, windows_are_centred_and_shrunk_to_the_display) {
  const DisplayRect left{-1280, 0, 1280, 720};
  struct Case {
    WindowRect window;
    WindowRect placed;
  };
  const Case cases[] = {{{0, 0, 1920, 1080}, {-1280, 0, 1280, 720}},
                        {{0, 0, 100, 100}, {-740, 285, 200, 150}},
                        {{300, 300, 640, 480}, {-960, 120, 640, 480}}};
  for (const auto& c : cases) {
    EXPECT_EQ(placement_in_display(c.window, left), c.placed);
  }
  // Displays smaller than the smallest window still give ordered bounds.
  EXPECT_EQ(placement_in_display({0, 0, 300, 300}, {10, 20, 100, 100}),
            (WindowRect{10, 20, 200, 150}));
  EXPECT_EQ(placement_in_display({0, 0, 50, 50}, {0, 0, 0, 0}), (WindowRect{0, 0, 50, 50}));
  EXPECT_EQ(placement_in_display({0, 0, 500, 500}, {0, 0, -10, -10}), (WindowRect{0, 0, 200, 150}));
}

TEST_F(AppMoverTest, a_maximised_window_is_restored_moved_and_maximised_again) {
  auto w = window(1, sleeper_.pid(), "Editor", {0, 0, 1920, 1080});
  w.maximized = true;
  windows_->add_window(w);
  AppMover mover(options());
  ASSERT_TRUE(mover.move_window_to_display(1, {1920, 0, 1280, 720}));
  EXPECT_EQ(windows_->calls(), (std::vector<Call>{{"restore", 1, {}},
                                                  {"move", 1, {1920, 0, 1280, 720}},
                                                  {"maximize", 1, {}},
                                                  {"activate", 1, {}}}));
}

TEST_F(AppMoverTest, hidden_and_minimised_windows_are_brought_back_first) {
  auto hidden = window(1, sleeper_.pid(), "Hidden", {0, 0, 400, 300});
  hidden.visible = false;
  windows_->add_window(hidden);
  auto minimized = window(2, sleeper_.pid(), "Minimized", {0, 0, 400, 300});
  minimized.visible = false;
  minimized.minimized = true;
  windows_->add_window(minimized);
  AppMover mover(options());
  ASSERT_TRUE(mover.move_window_to_display(1, {0, 0, 1000, 1000}));
  ASSERT_TRUE(mover.move_window_to_display(2, {0, 0, 1000, 1000}));
  const auto calls = windows_->calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], (Call{"show", 1, {}}));
  EXPECT_EQ(calls[1], (Call{"move", 1, {300, 350, 400, 300}}));
  EXPECT_EQ(calls[3], (Call{"restore", 2, {}}));
}

TEST_F(AppMoverTest, a_window_without_bounds_is_not_moved) {
  auto w = window(1, sleeper_.pid(), "Editor", {});
  w.rect.reset();
  windows_->add_window(w);
  AppMover mover(options());
  EXPECT_EQ(mover.move_window_to_display(1, {0, 0, 800, 600}).error().text,
            "Failed to get window bounds");
  const auto missing = mover.move_window_to_display(99, {0, 0, 800, 600});
  EXPECT_EQ(missing.error().kind, platform::ErrorKind::NotFound);
  EXPECT_EQ(missing.error().text, "Failed to get window bounds");
  EXPECT_TRUE(windows_->calls().empty());
}

TEST_F(AppMoverTest, move_all_counts_the_windows_moved) {
  AppMover mover(options());
  EXPECT_EQ(mover.move_all_apps_to_display({0, 0, 800, 600}), 0u);
  windows_->add_window(window(1, sleeper_.pid(), "One", {0, 0, 300, 300}));
  windows_->add_window(window(2, sleeper_.pid(), "Two", {0, 0, 300, 300}));
  EXPECT_EQ(mover.move_all_apps_to_display({0, 0, 800, 600}), 2u);
  EXPECT_EQ(windows_->foreground(), 2u);  // the last one moved is in front
}

TEST_F(AppMoverTest, launch_hints_from_the_name_and_the_program) {
  EXPECT_EQ(app_mover::launch_hints("/apps/Visual Studio Code.desktop"),
            (std::vector<std::string>{"visual studio code", "visualstudiocode", "visual", "studio",
                                      "code"}));
  EXPECT_EQ(app_mover::launch_hints("/apps/My PC.desktop"),
            (std::vector<std::string>{"my pc", "mypc"}));
  EXPECT_EQ(app_mover::launch_hints("/usr/bin/gedit"), (std::vector<std::string>{"gedit"}));
  const auto entry = write_entry("Nap Time", "sleep 1");
  EXPECT_EQ(app_mover::launch_hints(entry),
            (std::vector<std::string>{"nap time", "naptime", "time", "sleep"}));
}

TEST_F(AppMoverTest, the_launched_programs_new_window_is_moved_and_kept_there) {
  const DisplayRect display{1920, 0, 1280, 720};
  // A window of the same program that was open before, in front: it loses to the new one.
  windows_->add_window(window(1, sleeper_.pid(), "Old sleeper", {0, 0, 800, 600}));
  windows_->set_foreground(1);
  AppMover mover(options());
  ASSERT_TRUE(mover.launch_app_and_move_to_display(write_entry("Nap Time", "sleep 2"), display));
  windows_->add_window(window(2, sleeper_.pid(), "New sleeper", {0, 0, 800, 600}));
  ASSERT_TRUE(eventually([&] { return windows_->find(2)->rect->x == 2160; }));
  EXPECT_EQ(windows_->find(1)->rect, (WindowRect{0, 0, 800, 600}));

  // The program puts its window back where it likes it: the watcher moves it again.
  auto moved_away = *windows_->find(2);
  moved_away.rect = WindowRect{0, 0, 800, 600};
  windows_->update_window(moved_away);
  EXPECT_TRUE(eventually([&] { return windows_->find(2)->rect->x == 2160; }));
}

TEST_F(AppMoverTest, an_unrelated_window_in_front_is_left_alone) {
  AppMover mover(options(std::chrono::milliseconds(300)));
  ASSERT_TRUE(
      mover.launch_app_and_move_to_display(write_entry("Nap Time", "sleep 1"), {0, 0, 800, 600}));
  windows_->add_window(window(5, kGonePid, "Something else", {1000, 0, 800, 600}));
  windows_->set_foreground(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(windows_->calls().empty());
}

TEST_F(AppMoverTest, launch_failures_have_their_texts) {
  AppMover mover(options(std::chrono::milliseconds(50)));
  const DisplayRect display{0, 0, 800, 600};
  const auto missing =
      mover.launch_app_and_move_to_display((entries_.path() / "missing").string(), display);
  EXPECT_EQ(missing.error().kind, platform::ErrorKind::NotFound);
  EXPECT_EQ(missing.error().text, "Failed to spawn process: No such file or directory");
  EXPECT_EQ(mover.launch_app_and_move_to_display(entries_.path().string(), display).error().text,
            "Failed to spawn process: not a regular file");
  EXPECT_EQ(mover.launch_app_and_move_to_display(write_entry("Empty", ""), display).error().text,
            "Failed to launch shortcut: empty Exec");
  EXPECT_EQ(mover.launch_app_and_move_to_display(write_entry("Gone", "/nonexistent/app"), display)
                .error()
                .text,
            "Failed to launch shortcut: No such file or directory");
  // An entry's command is an argument vector: nothing of it reaches a shell.
  const auto marker = entries_.path() / "injected";
  ASSERT_TRUE(mover.launch_app_and_move_to_display(
      write_entry("Tricky", "sleep 0.1 \"; touch " + marker.string() + "\""), display));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace native_core::api::services
