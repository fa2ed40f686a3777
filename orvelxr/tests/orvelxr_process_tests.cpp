// orvelxr as processes: a second launch hands its link to the first and ends with 0, a killed
// first instance leaves nothing that stops the next start, and a native library that cannot be
// loaded ends the start with 1 and says why.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string_view>

#include "orvelxr/tests/orvelxr_process.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"

namespace {

using namespace orvelxr::testing;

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

TEST_F(OrvelxrProcessTest, a_mimeapps_list_that_is_a_fifo_or_a_device_neither_holds_nor_grows) {
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
  const auto server = test_support::XvfbServer::start();
  ASSERT_TRUE(server);
  const fs::path list = folder_ / "config" / "mimeapps.list";
  fs::create_directories(folder_ / "home");
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "link to /dev/zero");
    fs::remove(list);
    if (fifo) {
      ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", list);
    }
    remove_app_log();
    // The real platform registers the URL scheme in mimeapps.list at start.
    const pid_t pid = start({}, {{"DISPLAY", server->display()},
                                 {"ORVELXR_PLATFORM", ""},
                                 {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                 {"HOME", (folder_ / "home").string()},
                                 {"XDG_CACHE_HOME", (folder_ / "cache").string()}});
    ASSERT_TRUE(started());
    ::kill(pid, SIGTERM);
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_EQ(fs::symlink_status(list).type(), fifo ? fs::file_type::fifo : fs::file_type::symlink);
  }
  // Where there is no such file the same start registers the scheme there.
  fs::remove(list);
  remove_app_log();
  const pid_t pid = start({}, {{"DISPLAY", server->display()},
                               {"ORVELXR_PLATFORM", ""},
                               {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                               {"HOME", (folder_ / "home").string()},
                               {"XDG_CACHE_HOME", (folder_ / "cache").string()}});
  ASSERT_TRUE(started());
  EXPECT_TRUE(test_support::eventually(
      [&] { return read(list).find("x-scheme-handler/orvelxr=") != std::string::npos; }, 20s));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid), 0);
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

// Whether the program file holds `text` anywhere, as a name the program could look up.
bool program_holds(const char* program, std::string_view text) {
  const int fd = ::open(program, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  ::fstat(fd, &info);
  const auto size = static_cast<std::size_t>(info.st_size);
  void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (bytes == MAP_FAILED) return false;
  const char* begin = static_cast<const char*>(bytes);
  const bool found =
      std::search(begin, begin + size,
                  std::boyer_moore_horspool_searcher(text.begin(), text.end())) != begin + size;
  ::munmap(bytes, size);
  return found;
}

TEST(OrvelxrProgram, the_item_map_for_click_tests_is_in_their_build_alone) {
  EXPECT_FALSE(program_holds(ORVELXR_TEST_BINARY, "ORVELXR_ITEM_MAP"));
  EXPECT_TRUE(program_holds(ORVELXR_WALK_BINARY, "ORVELXR_ITEM_MAP"));
}

TEST_F(OrvelxrProcessTest, a_native_library_that_cannot_load_ends_the_start_with_one) {
  const fs::path errors = folder_ / "stderr.txt";
  const pid_t pid = start({}, {{"ORVELXR_NATIVE_CORE", (folder_ / "missing.so").string()}}, errors);
  EXPECT_EQ(wait_exit(pid), 1);
  EXPECT_NE(read(errors).find("the start failed (native_core)"), std::string::npos) << read(errors);
  // It ended, so the next launch is a first instance again and not a hand-over.
  EXPECT_FALSE(serving());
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

  EXPECT_TRUE(save_window_picture(display, window, 1280, 720, "orvelxr_splash_xvfb.png"));
  XCloseDisplay(display);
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
  // The window's frame, title bar included, starts inside the work area, at start and whenever
  // the tray fetches it.
  const auto frame_inside = [&] {
    return test_support::eventually(
        [&] {
          const Window shown = find_window(display, "OrvelXR");
          if (shown == 0) return false;
          const Placed frame = frame_of(display, shown);
          const Placed area = work_area(display);
          return frame.width > 0 && frame.x >= area.x && frame.y >= area.y;
        },
        10s);
  };
  EXPECT_TRUE(frame_inside()) << "at start: frame at " << frame_of(display, window).x << ","
                              << frame_of(display, window).y;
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
  EXPECT_TRUE(frame_inside()) << "fetched by the icon";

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
