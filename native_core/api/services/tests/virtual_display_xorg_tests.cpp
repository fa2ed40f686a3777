// The Linux virtual display driver on a private Xorg with the dummy video driver: an added
// display appears in the monitor list with our EDID and its mode, and goes again when removed;
// the renderer shows what is painted on it on a panel. The same on an Xvfb whose one output
// shows less than the screen can hold, as a desktop without spare outputs: the display is an
// area the screen grows by, listed by its own name.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "native_core/api/services/virtual_display_linked_driver.h"
#include "native_core/capture_targets/capture_targets.h"
#include "native_core/virtual_display/edid.h"
#include "platform/linux/xrandr_layout.h"
#include "platform/linux/xrandr_monitors.h"
#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/common_kox/json/json.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xrandr_output_mode.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

extern char** environ;

namespace native_core::api::services {
namespace {

namespace vd = native_core::virtual_display;
using common_kox::data::display_id;
using namespace std::chrono_literals;

// The driver program, stopped by its process id.
class DriverProcess {
 public:
  DriverProcess() {
    char* argv[] = {const_cast<char*>(ORVELXR_VIRTUAL_DISPLAY_DRIVER), nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~DriverProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  bool started() const { return pid_ > 0; }
  // As a crash or `kill -9` ends it: nothing of its own clean-up runs.
  void kill_hard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

// The number of modes the output offers.
int output_modes(const std::string& display_name, std::uint64_t output) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return -1;
  XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
  XRROutputInfo* info = XRRGetOutputInfo(display, resources, static_cast<RROutput>(output));
  const int count = info != nullptr ? info->nmode : -1;
  if (info != nullptr) XRRFreeOutputInfo(info);
  XRRFreeScreenResources(resources);
  XCloseDisplay(display);
  return count;
}

// The pixels of the screen's area `rect` in RGB order.
std::vector<std::uint8_t> screen_pixels(Display* display, const platform::DesktopRect& rect) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width,
                            rect.height, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{rect.width} * rect.height * 3);
  for (unsigned y = 0; y < rect.height; ++y) {
    for (unsigned x = 0; x < rect.width; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
      rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
      rgb.push_back(static_cast<std::uint8_t>(pixel));
    }
  }
  XDestroyImage(image);
  return rgb;
}

void save_rgb_picture(const std::vector<std::uint8_t>& rgb, unsigned width, unsigned height,
                      const std::string& name) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(rgb.size() / 3 * 4);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  }
  EXPECT_TRUE(test_support::save_png(test_support::screenshot_path(name), width, height, rgba));
}

// Paints each display of the screen in a colour of its own, with its name, and saves the screen
// as `name`: a picture of where the virtual displays went.
void save_desktop_picture(const std::string& display_name,
                          const std::vector<platform::MonitorInfo>& monitors,
                          const std::string& name) {
  Display* display = XOpenDisplay(display_name.c_str());
  ASSERT_NE(display, nullptr);
  const Window root = DefaultRootWindow(display);
  GC gc = XCreateGC(display, root, 0, nullptr);
  const unsigned long colours[] = {0x3060a0, 0x40a060, 0xa06030, 0x804090};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& r = monitors[i].rect;
    XSetForeground(display, gc, colours[i % 4]);
    XFillRectangle(display, root, gc, r.x + 8, r.y + 8, r.width - 16, r.height - 16);
    XSetForeground(display, gc, 0xffffff);
    const std::string label = monitors[i].device_name + " " + std::to_string(r.width) + "x" +
                              std::to_string(r.height) + " " + monitors[i].friendly_name;
    XDrawString(display, root, gc, r.x + 40, r.y + 60, label.c_str(),
                static_cast<int>(label.size()));
  }
  XSync(display, False);
  const int screen = DefaultScreen(display);
  const auto width = static_cast<unsigned>(DisplayWidth(display, screen));
  const auto height = static_cast<unsigned>(DisplayHeight(display, screen));
  const auto rgb = screen_pixels(display, {0, 0, width, height});
  XFreeGC(display, gc);
  XCloseDisplay(display);
  save_rgb_picture(rgb, width, height, name);
}

// Pixels close to magenta: nothing of the AR space's own is that colour.
int magenta_pixels(const std::vector<std::uint8_t>& rgb) {
  int count = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    count += rgb[i] > 220 && rgb[i + 1] < 40 && rgb[i + 2] > 220;
  }
  return count;
}

// A private X server, the driver program serving it, and the virtual display service linked to
// that driver, its tasks run on a thread of their own.
class VirtualDisplaysOnX : public ::testing::Test {
 protected:
  void serve(std::unique_ptr<test_support::XvfbServer> started) {
    server = std::move(started);
    environment.emplace(*server);
    auto path = virtual_display_driver_socket();
    ASSERT_TRUE(path.has_value());
    driver.emplace();
    ASSERT_TRUE(driver->started());
    ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::exists(*path); }));
    desktop = platform::xrandr::make_monitor_facility(server->display());
    auto manager =
        std::make_shared<VirtualDisplayManager>([path = *path, this]() -> DriverConnection {
          auto link = vd::DriverLink::connect(path);
          if (!link) return tl::unexpected(link.error());
          return std::make_unique<LinkedVirtualDisplayDriver>(std::move(*link), desktop);
        });
    display.emplace(manager);
    thread = std::thread([this] { io.run(); });
  }
  void TearDown() override {
    work.reset();
    if (thread.joinable()) thread.join();
  }
  template <typename Task>
  auto run(Task task) {
    return boost::asio::co_spawn(io, std::move(task), boost::asio::use_future).get();
  }
  // A display added at 1920 x 1080 right of the first one, painted magenta all over, is captured
  // onto a panel of the renderer that runs full screen on the first display.
  void expect_painted_display_on_panel(const std::string& picture) {
    test_support::ScopedFacility listed{platform::set_monitor_facility, desktop};
    auto added = run(display->add_virtual_display({1920, 1080, 110, false, 60, "Panel"}));
    ASSERT_TRUE(added.has_value());

    // The whole new display is one magenta window.
    auto screen = common_kox::data::CommonMonitorHandler::get_rendering_window_from_position(0, 0);
    auto panel =
        common_kox::data::CommonMonitorHandler::get_rendering_window_from_position(1920, 0);
    ASSERT_TRUE(screen && panel);
    ASSERT_EQ(panel->id, added->monitor_id);
    Display* x = XOpenDisplay(server->display().c_str());
    ASSERT_NE(x, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF00FF;
    const Window painted = XCreateWindow(
        x, DefaultRootWindow(x), panel->x, panel->y, panel->width, panel->height, 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(x, painted);
    XSync(x, False);

    // The renderer goes full screen on the first display and opens the new one as a panel.
    common_kox::data::CliArgs start;
    start.monitor = *screen;
    start.initial_rendering_monitors = {*panel};
    auto box = test_support::make_sandbox("orvelxr-virtual-panel-" + std::to_string(getpid()));
    box.env["ORVELXR_PLATFORM"] = "";
    box.env["DISPLAY"] = server->display();
    const platform::DesktopRect first{0, 0, screen->width, screen->height};
    std::vector<std::uint8_t> shown;
    {
      test_support::ChildProcess stage(XR_STAGE_BINARY,
                                       {"--json", common_kox::json::to_json(start)}, box.env);
      ASSERT_TRUE(stage.started());
      EXPECT_TRUE(stage.wait_for_output("Selected Monitor: " + screen->name, 30s)) << stage.out();
      EXPECT_TRUE(test_support::eventually(
          [&] {
            (void)stage.wait_for_output("\n\n\n", 20ms);  // keeps its output pipe drained
            shown = screen_pixels(x, first);
            return magenta_pixels(shown) > 10000;
          },
          60s))
          << "no capture of the new display on the renderer's screen";
      stage.signal(SIGTERM);
      EXPECT_EQ(stage.wait(5s), std::optional<int>(0)) << stage.err();
    }
    save_rgb_picture(shown, first.width, first.height, picture);
    std::filesystem::remove_all(box.dir);

    XDestroyWindow(x, painted);
    XCloseDisplay(x);
    EXPECT_TRUE(run(display->remove_all_virtual_displays()).has_value());
  }
  std::optional<platform::MonitorInfo> listed_monitor(std::uint32_t id) {
    auto listed = desktop->monitors();
    if (!listed) return std::nullopt;
    for (const auto& m : *listed) {
      if (display_id(m.id) == id) return m;
    }
    return std::nullopt;
  }

  test_support::TempFolder folder;
  std::unique_ptr<test_support::XvfbServer> server;
  std::optional<test_support::DisplayEnvironment> environment;
  std::optional<DriverProcess> driver;
  std::shared_ptr<platform::MonitorFacility> desktop;
  std::optional<VirtualDisplay> display;
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
      boost::asio::make_work_guard(io);
  std::thread thread;
};

// Xorg with the dummy driver: spare outputs to show the displays on.
class VirtualDisplaysOnXorg : public VirtualDisplaysOnX {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::dummy_xorg_installed()) {
      ORVELXR_FACILITY_SKIP() << "Xorg with the dummy driver is not installed";
    }
    auto server = test_support::XvfbServer::start_dummy_xorg((folder / "xorg").string());
    ASSERT_TRUE(server) << "Xorg did not start; see its log in the test's folder";
    serve(std::move(server));
  }
};

TEST_F(VirtualDisplaysOnXorg, added_displays_show_with_their_edid_and_mode_and_go_again) {
  ASSERT_TRUE(run(display->check_driver_installed()));
  auto desk = run(display->add_virtual_display({1920, 1080, 110, false, 60, "Virtual Desktop 1"}));
  ASSERT_TRUE(desk.has_value());
  auto first = listed_monitor(desk->monitor_id);
  ASSERT_TRUE(first);
  // The whole name, longer than the 13 bytes an EDID's name descriptor holds.
  EXPECT_EQ(first->friendly_name, "Virtual Desktop 1");
  EXPECT_EQ(first->rect, (platform::DesktopRect{1920, 0, 1920, 1080}));
  auto edid = desktop->edid(first->id);
  ASSERT_TRUE(edid.has_value());
  EXPECT_EQ(vd::virtual_monitor_serial(*edid), 2u);
  EXPECT_EQ(platform::xrandr::edid_monitor_name(*edid), "Virtual Deskt") << "the EDID as it was";
  EXPECT_GE(output_modes(server->display(), first->id), 100) << "the table's sizes and rates";

  auto wide = run(display->add_virtual_display({2560, 1440, 110, false, 144, "Wide"}));
  ASSERT_TRUE(wide.has_value());
  auto second = listed_monitor(wide->monitor_id);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->rect.width, 2560u);
  EXPECT_EQ(second->rect.height, 1440u);
  EXPECT_EQ(std::lround(second->refresh_rate), 144) << "the requested mode was set";
  {
    Display* x = XOpenDisplay(server->display().c_str());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(DisplayWidth(x, DefaultScreen(x)), 1920 + 1920 + 2560)
        << "the screen is no larger than its displays after the smaller mode";
    XCloseDisplay(x);
  }
  EXPECT_EQ(run(display->get_virtual_display_ids()),
            (std::vector<std::uint32_t>{desk->monitor_id, wide->monitor_id}));

  save_desktop_picture(server->display(), *desktop->monitors(), "virtual_displays_on_xorg.png");

  EXPECT_TRUE(run(display->remove_virtual_display(desk->monitor_id)).has_value());
  EXPECT_TRUE(test_support::eventually([&] { return !listed_monitor(desk->monitor_id); }));
  EXPECT_TRUE(run(display->remove_all_virtual_displays()).has_value());
  EXPECT_TRUE(test_support::eventually([&] { return desktop->monitors()->size() == 1; }));
  Display* x = XOpenDisplay(server->display().c_str());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(DisplayWidth(x, DefaultScreen(x)), 1920) << "the screen shrinks back to its display";
  XCloseDisplay(x);
  EXPECT_FALSE(desktop->edid(second->id).has_value()) << "our EDID is taken off with it";
}

TEST_F(VirtualDisplaysOnXorg, what_is_painted_on_an_added_display_shows_on_its_panel) {
  expect_painted_display_on_panel("virtual_display_on_its_panel.png");
}

// Xvfb started at the largest screen it can have, its one output set to a smaller mode: no
// spare output, room right of it.
class VirtualDisplaysWithoutSpareOutputs : public VirtualDisplaysOnX {
 protected:
  static constexpr int kLargest = 3840, kReal = 1920, kHeight = 1080;

  void SetUp() override {
    if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
    auto started = test_support::XvfbServer::start(std::to_string(kLargest) + "x" +
                                                   std::to_string(kHeight) + "x24");
    ASSERT_TRUE(started) << "Xvfb did not start";
    // Held open for the whole test: Xvfb resets, dropping its monitors, when its last client goes.
    held = XOpenDisplay(started->display().c_str());
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(test_support::set_first_output_mode(held, kReal, kHeight));
    serve(std::move(started));
  }
  void TearDown() override {
    VirtualDisplaysOnX::TearDown();
    if (held != nullptr) XCloseDisplay(held);
  }
  int screen_width() {
    Display* x = XOpenDisplay(server->display().c_str());
    if (x == nullptr) return -1;
    const int width = DisplayWidth(x, DefaultScreen(x));
    XCloseDisplay(x);
    return width;
  }

  Display* held = nullptr;
};

TEST_F(VirtualDisplaysWithoutSpareOutputs, an_added_display_is_listed_by_name_offered_and_goes) {
  test_support::ScopedFacility listed{platform::set_monitor_facility, desktop};
  ASSERT_TRUE(run(display->check_driver_installed()));
  auto added = run(display->add_virtual_display({1280, 720, 110, false, 60, "Desk"}));
  ASSERT_TRUE(added.has_value()) << "the add reports the new display";
  const std::string name = "ORVELXR-VIRTUAL-2";

  // The display list names it by its own name, at the size asked for, right of the real one.
  const auto records = common_kox::data::CommonMonitorHandler::get_rendering_windows();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "screen");
  const auto& record = records[1];
  EXPECT_EQ(record.id, added->monitor_id);
  EXPECT_EQ(record.name, name);
  EXPECT_EQ(record.friendly_name, name);
  EXPECT_EQ(std::tuple(record.x, record.y, record.width, record.height),
            std::tuple(kReal, 0, 1280u, 720u));
  EXPECT_EQ(screen_width(), kReal + 1280) << "the screen holds the size asked for, no more";
  EXPECT_EQ(run(display->get_virtual_display_ids()), std::vector<std::uint32_t>{added->monitor_id});

  // A capture target of its own, after the real display and before the windows.
  auto targets = native_core::capture_targets::get_all_targets();
  ASSERT_TRUE(targets) << targets.error().text;
  ASSERT_GE(targets->size(), 2u);
  const auto& target = (*targets)[1];
  EXPECT_EQ(target.kind, native_core::capture_targets::Target::Kind::Display);
  EXPECT_EQ(target.id, added->monitor_id);
  EXPECT_EQ(target.title, name);
  EXPECT_EQ(target.size, (std::pair<std::int32_t, std::int32_t>{1280, 720}));

  save_desktop_picture(server->display(), *desktop->monitors(),
                       "virtual_display_without_spare_output.png");

  EXPECT_TRUE(run(display->remove_virtual_display(added->monitor_id)).has_value());
  EXPECT_TRUE(test_support::eventually([&] { return !listed_monitor(added->monitor_id); }));
  EXPECT_TRUE(test_support::eventually([&] { return screen_width() == kReal; }));
  EXPECT_TRUE(run(display->get_virtual_display_ids()).empty());
}

TEST_F(VirtualDisplaysWithoutSpareOutputs, what_a_killed_driver_showed_is_gone_at_the_next_start) {
  test_support::ScopedFacility listed{platform::set_monitor_facility, desktop};
  auto added = run(display->add_virtual_display({1280, 720, 110, false, 60, "Desk"}));
  ASSERT_TRUE(added.has_value());
  ASSERT_EQ(screen_width(), kReal + 1280);
  driver->kill_hard();
  ASSERT_TRUE(listed_monitor(added->monitor_id)) << "a killed driver leaves its display behind";

  driver.emplace();
  ASSERT_TRUE(driver->started());
  EXPECT_TRUE(test_support::eventually([&] { return !listed_monitor(added->monitor_id); }));
  EXPECT_TRUE(test_support::eventually([&] { return screen_width() == kReal; }));
}

TEST_F(VirtualDisplaysWithoutSpareOutputs, what_is_painted_on_an_added_display_shows_on_its_panel) {
  expect_painted_display_on_panel("virtual_area_on_its_panel.png");
}

}  // namespace
}  // namespace native_core::api::services
