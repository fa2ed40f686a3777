// A new user's first start, by clicks alone: from fresh folders, without glasses, on a private X
// server with two monitors, the app information page, the hot-key offer, home, the virtual
// device's dashboard, the AR screen with both monitors and back; links that need glasses while
// the virtual device is in use; then the same screens in German. Every step waits for the window
// to show it (the item map the program writes for tests) and leaves a screenshot.
#include "orvelxr/tests/orvelxr_process.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"

namespace {

using namespace orvelxr::testing;

// What the window shows: one line per named item, "name x y width height [text]".
struct Item {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
};

std::vector<Item> parse_items(const std::string& map) {
  std::vector<Item> items;
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Item item;
    if (!(words >> item.name >> item.x >> item.y >> item.width >> item.height)) continue;
    std::getline(words >> std::ws, item.text);
    items.push_back(std::move(item));
  }
  return items;
}

class FirstStartWalk : public OrvelxrProcessTest {
 protected:
  void SetUp() override {
    OrvelxrProcessTest::SetUp();
    if (!test_support::XvfbServer::dummy_xorg_installed()) {
      ORVELXR_FACILITY_SKIP() << "Xorg with the dummy driver is not installed";
    }
    if (!test_support::on_path("xdotool")) ORVELXR_FACILITY_SKIP() << "xdotool is not installed";
    for (const char* name : {"home", "tmp", "cache", "xorg"})
      fs::create_directories(folder_ / name);
    // The scripts' own two monitors side by side, DUMMY0 and DUMMY1; the shell waits for the
    // server, which the test stops by its process id.
    server_.emplace("/bin/bash", std::vector<std::string>{
                                     "-c",
                                     "set -e; source \"$1\"; private_dir=$2; start_two_monitors; "
                                     "echo \"$DISPLAY $x_pid\"; wait \"$x_pid\"",
                                     "two_monitors", ORVELXR_TEST_X_DISPLAY_SCRIPT,
                                     (folder_ / "xorg").string()});
    ASSERT_TRUE(server_->wait_for_output("\n", 30s)) << "Xorg did not start: " << server_->err();
    std::istringstream(server_->out()) >> display_name_ >> x_pid_;
    display_ = XOpenDisplay(display_name_.c_str());
    ASSERT_NE(display_, nullptr);
    XSetErrorHandler(ignore_x_errors);
  }
  void TearDown() override {
    OrvelxrProcessTest::TearDown();
    if (display_ != nullptr) XCloseDisplay(display_);
    if (x_pid_ > 0) ::kill(x_pid_, SIGTERM);
    if (server_ && !server_->wait(10s)) ::kill(x_pid_, SIGKILL);
  }

  // The program as a new user starts it: the real platform on the private server, every folder
  // of its own; it writes its item map for the test.
  pid_t start_program(const std::vector<std::string>& arguments = {}) {
    return start(arguments, {{"DISPLAY", display_name_},
                             {"QT_QPA_PLATFORM", "xcb"},
                             {"ORVELXR_PLATFORM", ""},
                             {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                             {"LANG", "C.UTF-8"},
                             {"HOME", (folder_ / "home").string()},
                             {"TMPDIR", (folder_ / "tmp").string()},
                             {"XDG_CACHE_HOME", (folder_ / "cache").string()},
                             {"ORVELXR_ITEM_MAP", (folder_ / "items.txt").string()}});
  }

  std::vector<Item> items() const { return parse_items(read(folder_ / "items.txt")); }
  // The first item named `name` (with `text`, when given) that the window shows now.
  std::optional<Item> item(const std::string& name, const std::string& text = {}) const {
    for (auto& it : items()) {
      if (it.name == name && (text.empty() || it.text == text)) return it;
    }
    return std::nullopt;
  }
  // Waits until the window shows the item (and then, until `also` holds).
  bool shows(const std::string& name, const std::string& text = {},
             const std::function<bool()>& also = {}) const {
    return test_support::eventually([&] { return item(name, text) && (!also || also()); }, 60s);
  }
  bool gone(const std::string& name) const {
    return test_support::eventually([&] { return !item(name); }, 60s);
  }
  std::string text_of(const std::string& name) const {
    const auto found = item(name);
    return found ? found->text : "(not shown)";
  }

  // A click in the middle of the item, as the pointer does it.
  void click(const std::string& name, const std::string& text = {}) {
    const auto target = item(name, text);
    ASSERT_TRUE(target) << name << " is not shown";
    Window window = 0;
    ASSERT_TRUE(test_support::eventually(
        [&] { return (window = find_window(display_, "OrvelXR")) != 0; }, 20s));
    const Placed at = placed(display_, window);
    test_support::ChildProcess tool(
        "/usr/bin/xdotool",
        {"mousemove", std::to_string(at.x + target->x + target->width / 2),
         std::to_string(at.y + target->y + target->height / 2), "click", "1"},
        {{"DISPLAY", display_name_}});
    ASSERT_EQ(tool.wait(10s).value_or(-1), 0) << "xdotool on " << name;
  }

  void screenshot(const std::string& name) {
    const Window window = find_window(display_, "OrvelXR");
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(save_window_picture(display_, window, 1280, 720,
                                    QString::fromStdString("first_start_" + name + ".png")));
  }

  // Each monitor's name and rectangle as the server lists them now ("DUMMY0
  // 1920/508x1080/286+0+0").
  std::map<std::string, std::string> monitors() const {
    test_support::ChildProcess tool("/usr/bin/xrandr", {"--listmonitors"},
                                    {{"DISPLAY", display_name_}});
    (void)tool.wait(10s);
    std::map<std::string, std::string> found;
    std::istringstream lines(tool.out());
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string index, flagged, geometry, name;
      if (words >> index >> flagged >> geometry >> name && index.back() == ':') {
        found[name] = geometry;
      }
    }
    return found;
  }
  // Whether the centre of the program's window lies on one of the monitors.
  bool window_on_a_monitor() const {
    const Window window = find_window(display_, "OrvelXR");
    if (window == 0) return false;
    const Placed at = placed(display_, window);
    const int cx = at.x + at.width / 2, cy = at.y + at.height / 2;
    for (const auto& [name, geometry] : monitors()) {
      int w = 0, h = 0, x = 0, y = 0;
      if (std::sscanf(geometry.c_str(), "%d/%*dx%d/%*d%d%d", &w, &h, &x, &y) == 4 && cx >= x &&
          cx < x + w && cy >= y && cy < y + h) {
        return true;
      }
    }
    return false;
  }
  bool program_window_is(const Placed& expected) const {
    const Window window = find_window(display_, "OrvelXR");
    const Placed at = window ? placed(display_, window) : Placed{};
    return at.x == expected.x && at.y == expected.y && at.width == expected.width &&
           at.height == expected.height;
  }
  Placed program_window() const { return placed(display_, find_window(display_, "OrvelXR")); }
  void press(const char* keys) {
    test_support::ChildProcess tool("/usr/bin/xdotool", {"key", keys},
                                    {{"DISPLAY", display_name_}});
    ASSERT_EQ(tool.wait(10s).value_or(-1), 0) << "xdotool key " << keys;
  }

  // A second launch hands the link over and ends.
  void open_link(const char* link) { EXPECT_EQ(wait_exit(start_program({link})), 0) << link; }

  std::optional<test_support::ChildProcess> server_;
  std::string display_name_;
  pid_t x_pid_ = 0;
  Display* display_ = nullptr;
};

constexpr auto kNoFeed = "This build has no update feed: updates come with a new build.";
constexpr auto kWaiting = "Waiting for glasses...";

TEST_F(FirstStartWalk, a_new_user_reaches_the_ar_screen_and_back_by_clicks_and_in_german_too) {
  const pid_t program = start_program();
  // The splash has made way for the page: its checks are done.
  ASSERT_TRUE(shows("continueButton", {}, [&] {
    return item("AppInfoView") && !item("SplashView");
  })) << "the first start shows the app information page";
  EXPECT_FALSE(item("checkingIndicator"));
  screenshot("01_app_information");

  // Check Update in a build without an update feed tells the user so.
  click("checkUpdateButton");
  EXPECT_TRUE(shows("messageBarText", kNoFeed)) << text_of("messageBarText");
  screenshot("02_check_update_without_feed");

  click("continueButton");
  ASSERT_TRUE(shows("dismissButton")) << "home offers the hot keys";
  screenshot("03_hotkey_offer");
  click("dismissButton");
  ASSERT_TRUE(shows("tryWithoutGlassesButton", {}, [&] { return !item("dismissButton"); }));
  EXPECT_TRUE(item("noGlassesWidget"));
  screenshot("04_home");

  click("tryWithoutGlassesButton");
  ASSERT_TRUE(shows("heroCard"));
  EXPECT_EQ(text_of("deviceTitle"), "Virtual Device");
  EXPECT_EQ(text_of("connectionBadge"), "Connected");
  screenshot("05_dashboard");

  click("heroCard");
  ASSERT_TRUE(shows("monitorName", "DUMMY0", [&] {
    return item("monitorName", "DUMMY1").has_value();
  })) << "the AR screen lists both monitors";
  EXPECT_EQ(text_of("arViewTitle"), "Virtual Device connected");
  screenshot("06_ar_screen");

  // A link that needs glasses says at once why it waits, and the header stops calling the
  // virtual device connected until the link gives up.
  open_link("orvelxr://steamvr");
  EXPECT_TRUE(shows("arViewTitle", kWaiting)) << text_of("arViewTitle");
  EXPECT_TRUE(item("monitorName", "DUMMY1"));
  screenshot("07_ar_screen_link_waits_for_glasses");
  EXPECT_TRUE(shows("arViewTitle", "Virtual Device connected"));
  EXPECT_TRUE(shows("messageBarText", "No device connected, please connect a device"));

  click("backButton");
  ASSERT_TRUE(shows("heroCard", {}, [&] { return !item("ArView"); })) << "back on the dashboard";
  screenshot("08_back_on_dashboard");
  open_link("orvelxr://webxr");
  EXPECT_TRUE(shows("connectionBadge", kWaiting)) << text_of("connectionBadge");
  screenshot("09_dashboard_link_waits_for_glasses");
  EXPECT_TRUE(shows("connectionBadge", "Connected"));
  EXPECT_TRUE(shows("messageBarText", "No device connected, please connect a device"));

  // German, chosen on the settings page; each screen in it. The message raised in English
  // closes with the switch.
  click("disconnectButton");
  ASSERT_TRUE(shows("settingsButton", {}, [&] { return !item("Dashboard"); }));
  click("settingsButton");
  ASSERT_TRUE(shows("languageTile"));
  click("languageTile");
  ASSERT_TRUE(shows("languageTile_de"));
  click("languageTile_de");
  ASSERT_TRUE(shows("hotkeysTile", {}, [&] { return !item("languageTile_de"); }));
  EXPECT_TRUE(shows("backButton"));
  EXPECT_FALSE(item("messageBarText")) << text_of("messageBarText");
  screenshot("10_settings_de");
  click("backButton");
  ASSERT_TRUE(shows("tryWithoutGlassesButton", "Ohne Brille ausprobieren"));
  screenshot("11_home_de");
  click("tryWithoutGlassesButton");
  ASSERT_TRUE(shows("heroCard"));
  screenshot("12_dashboard_de");
  click("heroCard");
  ASSERT_TRUE(shows("monitorName", "DUMMY1"));
  EXPECT_EQ(text_of("arViewTitle"), "Virtuelles Gerät verbunden");
  screenshot("13_ar_screen_de");
  click("backButton");
  ASSERT_TRUE(shows("vrVideoCard", {}, [&] { return !item("ArView"); }));
  click("vrVideoCard");
  ASSERT_TRUE(shows("vrVideoProceed"));
  screenshot("14_vr_video_display_de");
  click("vrVideoProceed");
  ASSERT_TRUE(shows("VrVideoLobbyView", {}, [&] { return !item("vrVideoProceed"); }));
  screenshot("15_vr_lobby_de");

  // It ends in order from any screen: the pages' ends run before the services go.
  ::kill(program, SIGTERM);
  EXPECT_EQ(wait_exit(program), 0);
}

// The AR space's own arrangement lasts only while it runs: Advanced Setup with a virtual display
// and the sync on moves the monitors after the panels, the program's window goes with its
// monitor, and back on the dashboard every monitor is where it was. Manage Apps opens the app
// mover; the Remote Device dialog shown, SIGTERM still ends the program cleanly.
TEST_F(FirstStartWalk, the_ar_space_gives_the_desktop_back_and_the_program_ends_cleanly) {
  const pid_t program = start_program();
  ASSERT_TRUE(
      shows("continueButton", {}, [&] { return item("AppInfoView") && !item("SplashView"); }));
  click("continueButton");
  ASSERT_TRUE(shows("dismissButton"));
  click("dismissButton");
  ASSERT_TRUE(shows("tryWithoutGlassesButton", {}, [&] { return !item("dismissButton"); }));
  click("tryWithoutGlassesButton");
  ASSERT_TRUE(shows("advancedSetupCard"));
  click("advancedSetupCard");
  ASSERT_TRUE(shows("monitorName", "DUMMY1"));
  click("monitorName", "DUMMY1");  // the glasses' monitor
  ASSERT_TRUE(shows("addDesktopButton"));
  const auto before = monitors();
  ASSERT_EQ(before.size(), 2u);

  // Manage Apps opens the app mover over the window; Escape closes it and the window stays.
  const Placed window_before = program_window();
  click("manageAppsButton");
  ASSERT_TRUE(shows("appMoverSearch")) << "the app mover dialog is shown";
  screenshot("20_app_mover");
  press("Escape");
  EXPECT_TRUE(gone("appMoverSearch"));
  EXPECT_TRUE(program_window_is(window_before));

  // A virtual display: the app starts its driver.
  click("addDesktopButton");
  ASSERT_TRUE(shows("addVirtualMonitorButton"));
  click("addVirtualMonitorButton");
  ASSERT_TRUE(test_support::eventually([&] { return monitors().size() == 3; }, 30s))
      << "the virtual display is added";
  ASSERT_TRUE(shows("launchButton", "Launch"));
  screenshot("21_advanced_setup_with_virtual_display");
  const auto with_virtual = monitors();

  click("launchButton");
  // The first launch explains calibration once.
  if (shows("dialogAction1", "OK")) click("dialogAction1", "OK");
  EXPECT_TRUE(test_support::eventually([&] { return monitors() != with_virtual; }, 90s))
      << "the sync arranges the monitors after the panels";
  EXPECT_TRUE(test_support::eventually(
      [&] { return !program_window_is(window_before) && window_on_a_monitor(); }, 10s))
      << "the program's window went with its monitor";
  screenshot("22_ar_space_running");

  click("backButton");
  ASSERT_TRUE(shows("advancedSetupCard", {}, [&] { return !item("ArView"); }));
  EXPECT_TRUE(test_support::eventually([&] { return monitors() == with_virtual; }, 20s))
      << "every monitor is back where it was";
  EXPECT_TRUE(window_on_a_monitor());
  EXPECT_TRUE(test_support::eventually([&] { return program_window_is(window_before); }, 10s));
  screenshot("23_back_with_the_monitors_in_place");

  // Remote Device: the switch in the settings, then its dialog from home.
  click("disconnectButton");
  ASSERT_TRUE(shows("settingsButton", {}, [&] { return !item("Dashboard"); }));
  click("settingsButton");
  ASSERT_TRUE(shows("languageTile"));
  const Placed at = program_window();
  // Until the row lies wholly in the window: a row cut by the window's edge may not take a click.
  const auto whole = [&] {
    const auto tile = item("remoteDeviceTile");
    return tile && tile->y + tile->height <= at.height;
  };
  for (int i = 0; i < 20 && !whole(); ++i) {
    test_support::ChildProcess wheel("/usr/bin/xdotool",
                                     {"mousemove", std::to_string(at.x + at.width / 2),
                                      std::to_string(at.y + at.height / 2), "click", "5"},
                                     {{"DISPLAY", display_name_}});
    (void)wheel.wait(10s);
    (void)test_support::eventually(whole, 1s);
  }
  ASSERT_TRUE(shows("remoteDeviceTile"));
  click("remoteDeviceTile");
  click("backButton");
  ASSERT_TRUE(shows("useWithRemoteButton"));
  click("useWithRemoteButton");
  ASSERT_TRUE(shows("dialogAction1", "OK"));
  screenshot("24_remote_device_dialog");
  click("dialogAction1", "OK");
  EXPECT_TRUE(gone("useWithRemoteButton")) << "the remote device is taken";

  ::kill(program, SIGTERM);
  EXPECT_EQ(wait_exit(program), 0);
  EXPECT_FALSE(fs::exists(folder_ / "runtime" / "orvelxr.instance.sock"));
  EXPECT_FALSE(fs::exists(folder_ / "runtime" / "orvelxr.sock"));
  // The driver the app started ends with it and takes its display along.
  EXPECT_TRUE(test_support::eventually([&] { return monitors() == before; }, 20s));
}

}  // namespace
