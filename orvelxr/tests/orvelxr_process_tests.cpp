// orvelxr as processes: a second launch hands its link to the first and ends with 0, a killed
// first instance leaves nothing that stops the next start, and a native library that cannot be
// loaded ends the start with 1 and says why.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xvfb_server.h"

#include <QDir>
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OrvelxrProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"runtime", "config", "data"}) {
      fs::create_directories(folder_ / name);
      fs::permissions(folder_ / name, fs::perms::owner_all, fs::perm_options::replace);
    }
  }
  void TearDown() override {
    for (const pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  std::vector<std::string> environment(const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"},
                                           {"HOME", folder_.path().string()},
                                           {"XDG_RUNTIME_DIR", (folder_ / "runtime").string()},
                                           {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                           {"XDG_DATA_HOME", (folder_ / "data").string()},
                                           {"QT_QPA_PLATFORM", "offscreen"},
                                           {"QT_QUICK_BACKEND", "software"},
                                           {"ORVELXR_PLATFORM", "fake"},
                                           {"ORVELXR_NATIVE_CORE", ORVELXR_TEST_NATIVE_CORE}};
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> list;
    for (const auto& [k, v] : env) list.push_back(k + "=" + v);
    return list;
  }

  // Starts orvelxr with `arguments`; its standard error goes to `stderr_file` when given.
  pid_t start(std::vector<std::string> arguments,
              const std::map<std::string, std::string>& extra = {},
              const std::optional<fs::path>& stderr_file = std::nullopt) {
    arguments.insert(arguments.begin(), ORVELXR_TEST_BINARY);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_strings = environment(extra);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stderr_file) {
      posix_spawn_file_actions_addopen(&actions, 2, stderr_file->c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, ORVELXR_TEST_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    running_.push_back(pid);
    return pid;
  }

  // The exit code, or -1 when it did not end within `limit`.
  int wait_exit(pid_t pid, std::chrono::milliseconds limit = 20s) {
    int status = 0;
    const bool ended =
        test_support::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
    if (!ended) return -1;
    std::erase(running_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void kill_hard(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::erase(running_, pid);
  }

  bool serving() const { return fs::exists(folder_ / "runtime" / "orvelxr.instance.sock"); }

  // The app's log, wherever under the data folder it was made.
  std::string app_log() const {
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "data")) {
      // Only a regular file: reading a FIFO put there by a test would wait for a writer.
      if (entry.path().filename() == "orvelxr.log" && entry.is_regular_file() &&
          !entry.is_symlink()) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
    }
    return {};
  }

  bool logged(const std::string& text) const {
    return test_support::eventually([&] { return app_log().find(text) != std::string::npos; }, 20s);
  }
  bool started() const { return logged("Start-up done"); }
  void remove_app_log() const {
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "data")) {
      if (entry.path().filename() == "orvelxr.log") fs::remove(entry.path());
    }
  }

  static std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::TempFolder folder_;
  std::vector<pid_t> running_;
};

TEST_F(OrvelxrProcessTest, a_second_launch_hands_its_link_to_the_first_and_ends_with_zero) {
  const pid_t first = start({});
  ASSERT_TRUE(started());

  EXPECT_EQ(wait_exit(start({"orvelxr://steamvr"})), 0);
  EXPECT_TRUE(logged("AppDeepLink: orvelxr://steamvr"));
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first instance must keep running";

  // Killed, it leaves its lock and socket file behind; the next start takes them over.
  kill_hard(first);
  remove_app_log();
  const pid_t next = start({});
  ASSERT_TRUE(started());
  EXPECT_EQ(wait_exit(start({"orvelxr://webxr"})), 0);
  EXPECT_TRUE(logged("AppDeepLink: orvelxr://webxr"));
  EXPECT_EQ(::waitpid(next, nullptr, WNOHANG), 0);
}

TEST_F(OrvelxrProcessTest, silent_peers_on_the_instance_socket_keep_no_launch_out) {
  start({});
  ASSERT_TRUE(started());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (folder_ / "runtime" / "orvelxr.instance.sock").string();
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  std::vector<int> peers;
  for (int i = 0; i < 8; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    peers.push_back(fd);  // connected, and never a byte
  }
  EXPECT_EQ(wait_exit(start({"orvelxr://steamvr"})), 0);
  EXPECT_TRUE(logged("AppDeepLink: orvelxr://steamvr"));
  for (const int fd : peers) ::close(fd);
}

TEST_F(OrvelxrProcessTest,
       on_the_fake_platform_the_start_checks_pass_and_the_splash_leaves_for_home) {
  // The first start leads to the app information page, every later one home.
  const pid_t first = start({});
  ASSERT_TRUE(started());
  EXPECT_TRUE(logged("Leaving the splash for features/settings/AppInfoView.qml"));
  kill_hard(first);
  remove_app_log();
  start({});
  ASSERT_TRUE(started());
  EXPECT_TRUE(logged("Leaving the splash for features/home/HomeView.qml"));
  EXPECT_EQ(app_log().find("AppInfoView"), std::string::npos);
}

TEST_F(OrvelxrProcessTest, a_termination_request_ends_the_program_through_its_close) {
  const pid_t pid = start({});
  ASSERT_TRUE(started());
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid), 0);
  // It left in order: the socket is gone with the instance.
  EXPECT_FALSE(serving());
}

TEST_F(OrvelxrProcessTest, a_link_or_fifo_at_the_logs_place_is_set_aside_and_the_start_ends) {
  const fs::path logs = folder_ / "data" / "orvel_xr" / "logs";
  for (const bool fifo : {false, true}) {
    fs::remove_all(folder_ / "data" / "orvel_xr");
    fs::create_directories(logs);
    const fs::path other = folder_ / "other.txt";
    std::ofstream(other) << "someone else's file\n";
    fs::permissions(other, fs::perms(0644));
    if (fifo) {
      ASSERT_EQ(::mkfifo((logs / "orvelxr.log").c_str(), 0600), 0);
    } else {
      fs::create_symlink(other, logs / "orvelxr.log");
    }
    const pid_t pid = start({});
    ASSERT_TRUE(started()) << (fifo ? "fifo" : "link");
    EXPECT_EQ(read(other), "someone else's file\n");
    EXPECT_EQ(fs::status(other).permissions(), fs::perms(0644));
    EXPECT_EQ(fs::symlink_status(logs / "orvelxr.log.bad").type(),
              fifo ? fs::file_type::fifo : fs::file_type::symlink);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(wait_exit(pid), 0);
  }
}

TEST_F(OrvelxrProcessTest, a_run_writes_only_into_the_folders_it_was_given_and_leaves_no_socket) {
  // A home and a temporary folder of their own, apart from the XDG folders.
  for (const char* name : {"home", "tmp", "cache"}) fs::create_directories(folder_ / name);
  const pid_t pid = start({}, {{"HOME", (folder_ / "home").string()},
                               {"TMPDIR", (folder_ / "tmp").string()},
                               {"XDG_CACHE_HOME", (folder_ / "cache").string()}});
  ASSERT_TRUE(started());
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid), 0);
  const auto listed = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.push_back(fs::relative(entry.path(), folder).string());
    return names;
  };
  EXPECT_EQ(listed(folder_ / "home"), std::vector<std::string>{}) << "nothing in the real home";
  EXPECT_EQ(listed(folder_ / "tmp"), std::vector<std::string>{}) << "nothing left in the temp";
  EXPECT_FALSE(serving());
}

TEST_F(OrvelxrProcessTest, a_native_library_that_cannot_load_ends_the_start_with_one) {
  const fs::path errors = folder_ / "stderr.txt";
  const pid_t pid = start({}, {{"ORVELXR_NATIVE_CORE", (folder_ / "missing.so").string()}}, errors);
  EXPECT_EQ(wait_exit(pid), 1);
  EXPECT_NE(read(errors).find("the start failed (native_core)"), std::string::npos) << read(errors);
  // It ended, so the next launch is a first instance again and not a hand-over.
  EXPECT_FALSE(serving());
}

// Windows come and go while a test walks the tree: a window that went is skipped.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The first viewable window below `top`, depth first (a window manager's frame may hold it),
// for which `wanted` holds, or 0.
Window find_below(Display* display, Window top, const std::function<bool(Window)>& wanted) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, top, &root_return, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      found = wanted(children[i]) ? children[i] : find_below(display, children[i], wanted);
    }
  }
  if (children) XFree(children);
  return found;
}

// The viewable window titled `title`, or 0.
Window find_window(Display* display, const char* title) {
  return find_below(display, DefaultRootWindow(display), [&](Window window) {
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name && std::string(name) == title;
    if (name) XFree(name);
    return named;
  });
}

// The viewable window of at most `max_side` pixels a side that carries `property`, or 0.
Window find_with_property(Display* display, Atom property, int max_side) {
  return find_below(display, DefaultRootWindow(display), [&](Window window) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XWindowAttributes attributes{};
    const bool carries = XGetWindowProperty(display, window, property, 0, 2, False, AnyPropertyType,
                                            &type, &format, &items, &after, &data) == Success &&
                         type != None;
    if (data) XFree(data);
    return carries && XGetWindowAttributes(display, window, &attributes) &&
           attributes.width <= max_side && attributes.height <= max_side;
  });
}

TEST_F(OrvelxrProcessTest, on_an_x_server_the_window_shows_at_its_place_with_the_splash) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
  const auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  Display* display = XOpenDisplay(server->display().c_str());
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(ignore_x_errors);
  start({}, {{"DISPLAY", server->display()}, {"QT_QPA_PLATFORM", "xcb"}});
  Window window = 0;
  ASSERT_TRUE(test_support::eventually(
      [&] { return (window = find_window(display, "OrvelXR")) != 0; }, 20s));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.x, 10);
  EXPECT_EQ(attributes.y, 10);
  EXPECT_EQ(attributes.width, 1280);
  EXPECT_EQ(attributes.height, 720);

  // The splash has drawn its mark once the window's centre column shows the violet ring.
  const auto violet_shown = [&] {
    XImage* image = XGetImage(display, window, 0, 0, 1280, 720, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool seen = false;
    for (int y = 0; y < 720 && !seen; y += 2) {
      const unsigned long pixel = XGetPixel(image, 640, y);
      seen = ((pixel >> 16) & 0xff) == 0x6d && (pixel & 0xff) == 0xd9;
    }
    XDestroyImage(image);
    return seen;
  };
  EXPECT_TRUE(test_support::eventually(violet_shown, 20s));

  XImage* image = XGetImage(display, window, 0, 0, 1280, 720, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  QImage shot(1280, 720, QImage::Format_RGB32);
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) shot.setPixel(x, y, XGetPixel(image, x, y) | 0xff000000u);
  }
  XDestroyImage(image);
  const QString folder = QStringLiteral(ORVELXR_TEST_SCREENSHOTS);
  QDir().mkpath(folder);
  EXPECT_TRUE(shot.save(folder + QStringLiteral("/orvelxr_splash_xvfb.png")));
  XCloseDisplay(display);
}

// Where the window's top-left corner and centre lie on the root window.
struct Placed {
  int x = 0, y = 0, width = 0, height = 0;
};
Placed placed(Display* display, Window window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

TEST_F(OrvelxrProcessTest, the_tray_icon_sits_in_a_tray_host_and_brings_the_window_back) {
  for (const char* program : {"Xvfb", "openbox", "trayer", "xdotool"}) {
    if (!test_support::on_path(program)) ORVELXR_FACILITY_SKIP() << program << " is not installed";
  }
  const auto server = test_support::XvfbServer::start("1280x900x24");
  ASSERT_TRUE(server);
  Display* display = XOpenDisplay(server->display().c_str());
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(ignore_x_errors);
  const std::map<std::string, std::string> on_server{{"DISPLAY", server->display()},
                                                     {"HOME", folder_.path().string()}};
  test_support::ChildProcess manager("/usr/bin/openbox", {}, on_server);
  test_support::ChildProcess tray(
      "/usr/bin/trayer",
      {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32"}, on_server);
  const Atom tray_selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
  ASSERT_TRUE(test_support::eventually(
      [&] { return XGetSelectionOwner(display, tray_selection) != None; }, 20s));

  start({}, {{"DISPLAY", server->display()},
             {"QT_QPA_PLATFORM", "xcb"},
             {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
  Window window = 0;
  ASSERT_TRUE(test_support::eventually(
      [&] { return (window = find_window(display, "OrvelXR")) != 0; }, 20s));
  // The icon is the tray host's embedded client: a small window that speaks XEmbed (Qt marks
  // its main window so too).
  const Atom xembed = XInternAtom(display, "_XEMBED_INFO", False);
  Placed at;
  ASSERT_TRUE(test_support::eventually(
      [&] {
        const Window icon = find_with_property(display, xembed, 64);
        if (icon == 0) return false;
        at = placed(display, icon);
        return at.width > 0;
      },
      20s))
      << "icon " << at.width << "x" << at.height;

  const auto run = [&](const std::vector<std::string>& args) {
    test_support::ChildProcess tool("/usr/bin/xdotool", args, on_server);
    return tool.wait(10s).value_or(-1);
  };
  const auto minimised = [&] {
    EXPECT_EQ(run({"windowminimize", "--sync", std::to_string(window)}), 0);
    return test_support::eventually([&] { return find_window(display, "OrvelXR") == 0; }, 10s);
  };
  const auto shown = [&] {
    return test_support::eventually([&] { return find_window(display, "OrvelXR") != 0; }, 10s);
  };
  const std::string cx = std::to_string(at.x + at.width / 2);
  const std::string cy = std::to_string(at.y + at.height / 2);

  // The host's strip with the icon in it, as a person sees it once the window is out of the way.
  ASSERT_TRUE(minimised());
  const int strip_x = std::max(0, at.x - 40);
  const int strip_w = std::min(1280 - strip_x, at.width + 80);
  const auto icon_drawn = [&] {
    XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, at.width, at.height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < at.height; ++y) {
      for (int x = 0; x < at.width; ++x) colours.insert(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return colours.size() > 8;  // a picture, not a plain background
  };
  EXPECT_TRUE(test_support::eventually(icon_drawn, 20s));
  XImage* image = XGetImage(display, DefaultRootWindow(display), strip_x, std::max(0, at.y - 8),
                            strip_w, 40, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  QImage shot(strip_w, 40, QImage::Format_RGB32);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < strip_w; ++x) shot.setPixel(x, y, XGetPixel(image, x, y) | 0xff000000u);
  }
  XDestroyImage(image);
  QDir().mkpath(QStringLiteral(ORVELXR_TEST_SCREENSHOTS));
  EXPECT_TRUE(shot.scaled(strip_w * 4, 160)
                  .save(QStringLiteral(ORVELXR_TEST_SCREENSHOTS) +
                        QStringLiteral("/tray_icon_in_trayer.png")));

  // A click on the icon fetches the minimised window.
  EXPECT_EQ(run({"mousemove", "--sync", cx, cy, "click", "1"}), 0);
  EXPECT_TRUE(shown()) << "a click on the icon";

  // So does the menu's "Show", the only item of the icon's menu.
  ASSERT_TRUE(minimised());
  EXPECT_EQ(run({"click", "3"}), 0);  // the pointer is still over the icon
  // The press that opened the menu fetched the window too: minimise it again under the menu.
  ASSERT_TRUE(minimised());
  EXPECT_EQ(run({"key", "Down", "Return"}), 0);
  EXPECT_TRUE(shown()) << "the menu's Show";
  XCloseDisplay(display);
}

}  // namespace
