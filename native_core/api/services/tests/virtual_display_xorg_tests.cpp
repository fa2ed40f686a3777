// The Linux virtual display driver on a private Xorg with the dummy video driver: an added
// display appears in the monitor list with our EDID and its mode, and goes again when removed.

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
#include "native_core/virtual_display/edid.h"
#include "platform/linux/xrandr_monitors.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/temp_folder.h"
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
  XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      std::uint8_t* out = &rgba[(std::size_t{y} * width + x) * 4];
      out[0] = static_cast<std::uint8_t>(pixel >> 16);
      out[1] = static_cast<std::uint8_t>(pixel >> 8);
      out[2] = static_cast<std::uint8_t>(pixel);
      out[3] = 255;
    }
  }
  XDestroyImage(image);
  XFreeGC(display, gc);
  XCloseDisplay(display);
  EXPECT_TRUE(test_support::save_png(test_support::screenshot_path(name), width, height, rgba));
}

TEST(VirtualDisplaysOnXorg, added_displays_show_with_their_edid_and_mode_and_go_again) {
  if (!test_support::XvfbServer::dummy_xorg_installed()) {
    GTEST_SKIP() << "Xorg with the dummy driver is not installed";
  }
  test_support::TempFolder folder;
  auto xorg = test_support::XvfbServer::start_dummy_xorg((folder / "xorg").string());
  ASSERT_TRUE(xorg) << "Xorg did not start; see its log in the test's folder";
  test_support::DisplayEnvironment environment(*xorg);
  auto path = virtual_display_driver_socket();
  ASSERT_TRUE(path.has_value());
  DriverProcess driver;
  ASSERT_TRUE(driver.started());
  ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::exists(*path); }));

  auto desktop = platform::xrandr::make_monitor_facility(xorg->display());
  auto manager = std::make_shared<VirtualDisplayManager>([&]() -> DriverConnection {
    auto link = vd::DriverLink::connect(*path);
    if (!link) return tl::unexpected(link.error());
    return std::make_unique<LinkedVirtualDisplayDriver>(std::move(*link), desktop);
  });
  VirtualDisplay display(manager);
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread thread([&] { io.run(); });
  auto run = [&](auto task) {
    return boost::asio::co_spawn(io, std::move(task), boost::asio::use_future).get();
  };
  auto shown = [&](std::uint32_t id) -> std::optional<platform::MonitorInfo> {
    auto listed = desktop->monitors();
    if (!listed) return std::nullopt;
    for (const auto& m : *listed) {
      if (display_id(m.id) == id) return m;
    }
    return std::nullopt;
  };

  ASSERT_TRUE(run(display.check_driver_installed()));
  auto desk = run(display.add_virtual_display({1920, 1080, 110, false, 60, "Desk"}));
  ASSERT_TRUE(desk.has_value());
  auto first = shown(desk->monitor_id);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->friendly_name, "Desk");
  EXPECT_EQ(first->rect, (platform::DesktopRect{1920, 0, 1920, 1080}));
  auto edid = desktop->edid(first->id);
  ASSERT_TRUE(edid.has_value());
  EXPECT_EQ(vd::virtual_monitor_serial(*edid), 2u);
  EXPECT_GE(output_modes(xorg->display(), first->id), 100) << "the table's sizes and rates";

  auto wide = run(display.add_virtual_display({2560, 1440, 110, false, 144, "Wide"}));
  ASSERT_TRUE(wide.has_value());
  auto second = shown(wide->monitor_id);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->rect.width, 2560u);
  EXPECT_EQ(second->rect.height, 1440u);
  EXPECT_EQ(std::lround(second->refresh_rate), 144) << "the requested mode was set";
  {
    Display* x = XOpenDisplay(xorg->display().c_str());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(DisplayWidth(x, DefaultScreen(x)), 1920 + 1920 + 2560)
        << "the screen is no larger than its displays after the smaller mode";
    XCloseDisplay(x);
  }
  EXPECT_EQ(run(display.get_virtual_display_ids()),
            (std::vector<std::uint32_t>{desk->monitor_id, wide->monitor_id}));

  save_desktop_picture(xorg->display(), *desktop->monitors(), "virtual_displays_on_xorg.png");

  EXPECT_TRUE(run(display.remove_virtual_display(desk->monitor_id)).has_value());
  EXPECT_TRUE(test_support::eventually([&] { return !shown(desk->monitor_id); }));
  EXPECT_TRUE(run(display.remove_all_virtual_displays()).has_value());
  EXPECT_TRUE(test_support::eventually([&] { return desktop->monitors()->size() == 1; }));
  Display* x = XOpenDisplay(xorg->display().c_str());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(DisplayWidth(x, DefaultScreen(x)), 1920) << "the screen shrinks back to its display";
  XCloseDisplay(x);
  EXPECT_FALSE(desktop->edid(second->id).has_value()) << "our EDID is taken off with it";

  work.reset();
  thread.join();
}

}  // namespace
}  // namespace native_core::api::services
