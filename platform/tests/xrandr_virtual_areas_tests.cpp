// Virtual monitors on a server without spare outputs: Xvfb started at its largest size, its one
// output set to a smaller mode, as a desktop whose video driver has no outputs to spare.

#include <poll.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "platform/linux/x11_capture.h"
#include "platform/linux/xrandr_monitors.h"
#include "platform/linux/xrandr_virtual_areas.h"
#include "platform/linux/xrandr_virtual_outputs.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/temp_folder.h"
#include "shared/test_support/xrandr_output_mode.h"
#include "shared/test_support/xterm.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace platform::xrandr {
namespace {

using namespace std::chrono_literals;

constexpr int kLargest = 3840, kReal = 1920, kHeight = 1080;

TEST(VirtualAreaNames, only_the_names_we_give_carry_an_id) {
  EXPECT_EQ(virtual_area_id(virtual_area_name(2)), 2u);
  EXPECT_EQ(virtual_area_id(virtual_area_name(UINT32_MAX)), UINT32_MAX);
  for (const char* other :
       {"screen", "ORVELXR-VIRTUAL-", "ORVELXR-VIRTUAL-02", "ORVELXR-VIRTUAL--1",
        "ORVELXR-VIRTUAL-+1", "ORVELXR-VIRTUAL-2x", "ORVELXR-VIRTUAL-4294967296",
        "orvelxr-virtual-2", "X-ORVELXR-VIRTUAL-2"}) {
    EXPECT_EQ(virtual_area_id(other), std::nullopt) << other;
  }
}

class VirtualAreas : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
    server_ = test_support::XvfbServer::start(fmt::format("{}x{}x24", kLargest, kHeight));
    ASSERT_TRUE(server_);
    environment_.emplace(*server_);
    // Held open for the whole test: Xvfb resets, dropping its monitors, when its last client goes.
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    set_real_mode(kReal);
    ASSERT_EQ(screen_size(display_), std::pair(kReal, kHeight));
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
    environment_.reset();
  }

  // What another program's `xrandr --output … --mode …` does.
  void set_real_mode(int width) {
    ASSERT_TRUE(test_support::set_first_output_mode(display_, width, kHeight));
  }

  std::vector<std::string> monitor_names() {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display_, DefaultRootWindow(display_), False, &count);
    std::vector<std::string> names;
    for (int m = 0; m < count; ++m) {
      char* name = XGetAtomName(display_, monitors[m].name);
      names.emplace_back(name);
      XFree(name);
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
    return names;
  }

  // The top-left corner and size of `window` as shown, relative to the root.
  std::array<int, 4> placement(Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) return {};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }

  // Saves the root's pixels over `area` as a screenshot once `shown` holds for them; waits for it.
  void save_when(const VirtualArea& area, const std::string& name,
                 const std::function<bool(XImage*)>& shown) {
    for (;;) {
      XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, area.width,
                                area.height, AllPlanes, ZPixmap);
      ASSERT_NE(image, nullptr);
      if (shown(image)) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < area.height; ++y) {
          for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(pixel >> 16),
                                     static_cast<std::uint8_t>(pixel >> 8),
                                     static_cast<std::uint8_t>(pixel), 255});
          }
        }
        XDestroyImage(image);
        ASSERT_TRUE(test_support::save_png(test_support::screenshot_path(name), area.width,
                                           area.height, rgba));
        return;
      }
      XDestroyImage(image);
    }
  }

  static VirtualOutputMonitor monitor(std::uint32_t id, std::uint32_t width, std::uint32_t height) {
    return {id, {{width, height, 60}}, {}};
  }

  static std::optional<MonitorInfo> listed(const std::string& device_name) {
    auto monitors = make_monitor_facility()->monitors();
    if (!monitors) return std::nullopt;
    for (auto& m : *monitors) {
      if (m.device_name == device_name) return m;
    }
    return std::nullopt;
  }

  std::unique_ptr<test_support::XvfbServer> server_;
  std::optional<test_support::DisplayEnvironment> environment_;
  Display* display_ = nullptr;
};

TEST_F(VirtualAreas, a_monitor_grows_the_screen_shows_live_content_and_goes_with_its_windows) {
  // A monitor of that name left over from an earlier run is replaced, not an error.
  const VirtualArea stale{0, 0, 640, 480};
  ASSERT_EQ(set_virtual_area(display_, 7, stale), "");
  XRRSetOutputPrimary(display_, DefaultRootWindow(display_), None);
  XSync(display_, False);

  VirtualOutputs outputs("");
  // Together they grow the screen to the most it can be.
  auto shown = outputs.show({monitor(7, 1280, 720), monitor(8, 640, 480)});
  ASSERT_TRUE(shown) << shown.error().text;
  const VirtualArea first{kReal, 0, 1280, 720}, second{kReal + 1280, 0, 640, 480};
  EXPECT_EQ(outputs.areas(), (std::map<std::uint32_t, VirtualArea>{{7, first}, {8, second}}));
  EXPECT_TRUE(outputs.outputs().empty());
  EXPECT_EQ(screen_size(display_), std::pair(kLargest, kHeight));
  EXPECT_TRUE(virtual_area_listed(display_, 7, first));
  EXPECT_TRUE(virtual_area_listed(display_, 8, second));
  // The real display stays the first one listed, the one toolkits take as the primary.
  EXPECT_EQ(monitor_names(),
            (std::vector<std::string>{"screen", virtual_area_name(7), virtual_area_name(8)}));

  // A terminal moved onto the first area is drawn there: a capture of the root shows it.
  if (!test_support::Xterm::installed()) ORVELXR_FACILITY_SKIP() << "xterm is not installed";
  test_support::TempFolder folder;
  auto xterm = test_support::Xterm::start("on the virtual display", folder.path());
  ASSERT_TRUE(xterm);
  const Window terminal = xterm->window();
  ASSERT_NE(terminal, 0u);
  XMoveWindow(display_, terminal, kReal + 100, 100);
  XSync(display_, False);
  // Waits for the terminal's picture there: its white background over the black of the area.
  save_when(first, "virtual_area_xterm.png",
            [](XImage* image) { return XGetPixel(image, 110, 110) != 0; });

  // Taken away: the monitors go, the screen shrinks back and the terminal comes back onto the
  // real display at the same place.
  ASSERT_TRUE(outputs.show({}));
  EXPECT_EQ(monitor_names(), std::vector<std::string>{"screen"});
  EXPECT_EQ(screen_size(display_), std::pair(kReal, kHeight));
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(display_, terminal, &attributes), 0);
  EXPECT_EQ(std::pair(attributes.x, attributes.y), std::pair(100, 100));
}

TEST_F(VirtualAreas, an_empty_list_takes_off_every_monitor_of_ours_wherever_it_came_from) {
  // What a driver that was killed leaves: its monitor, and the screen grown to hold it.
  ASSERT_EQ(set_virtual_area(display_, 7, {kReal, 0, 1280, 720}), "");
  ASSERT_EQ(screen_size(display_), std::pair(kReal + 1280, kHeight));
  VirtualOutputs outputs("");
  ASSERT_TRUE(outputs.show({}));
  EXPECT_EQ(monitor_names(), std::vector<std::string>{"screen"});
  EXPECT_EQ(screen_size(display_), std::pair(kReal, kHeight));
}

TEST_F(VirtualAreas, another_program_shrinking_the_screen_is_undone_when_the_change_is_told) {
  VirtualOutputs outputs("");
  const int watch = outputs.watch_descriptor();
  ASSERT_GE(watch, 0);
  ASSERT_TRUE(outputs.show({monitor(3, 1280, 720)}));
  const VirtualArea area{kReal, 0, 1280, 720};
  ASSERT_EQ(screen_size(display_), std::pair(kReal + 1280, kHeight));

  set_real_mode(kReal);  // as `xrandr --output screen --mode …` does
  ASSERT_EQ(screen_size(display_), std::pair(kReal, kHeight));
  // Our own growth tells a change too; wait until the screen holds the area again.
  while (screen_size(display_) != std::pair(kReal + 1280, kHeight)) {
    pollfd change{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&change, 1, -1), 1);
    ASSERT_TRUE(outputs.screen_changed());
  }
  EXPECT_TRUE(virtual_area_listed(display_, 3, area));
}

TEST_F(VirtualAreas, a_monitor_the_screen_cannot_grow_to_hold_is_refused_and_changes_nothing) {
  VirtualOutputs outputs("");
  auto shown = outputs.show({monitor(5, kLargest, kHeight)});
  ASSERT_FALSE(shown);
  EXPECT_NE(shown.error().text.find("monitor 5"), std::string::npos) << shown.error().text;
  EXPECT_NE(shown.error().text.find("cannot grow"), std::string::npos) << shown.error().text;
  EXPECT_TRUE(outputs.areas().empty());
  EXPECT_EQ(monitor_names(), std::vector<std::string>{"screen"});
  EXPECT_EQ(screen_size(display_), std::pair(kReal, kHeight));
}

TEST_F(VirtualAreas, a_window_manager_maximises_a_window_over_the_area_and_gets_it_back) {
  if (!test_support::on_path("openbox") || !test_support::Xterm::installed()) {
    ORVELXR_FACILITY_SKIP() << "openbox or xterm is not installed";
  }
  VirtualOutputs outputs("");
  const VirtualArea area{kReal, 0, 1280, 720};
  ASSERT_TRUE(outputs.show({monitor(4, 1280, 720)}));
  test_support::ChildProcess openbox("/usr/bin/env", {"openbox", "--sm-disable"});
  ASSERT_TRUE(openbox.started());
  const Atom manager = XInternAtom(display_, "WM_S0", False);
  ASSERT_TRUE(test_support::eventually(
      [&] { return XGetSelectionOwner(display_, manager) != None; }, std::chrono::seconds(20)));
  test_support::TempFolder folder;
  auto xterm = test_support::Xterm::start("maximised on the virtual display", folder.path());
  ASSERT_TRUE(xterm);
  const Window terminal = xterm->window();
  ASSERT_NE(terminal, 0u);

  // Moved onto the area and maximised as a user's window manager shortcut does: it fills the
  // virtual monitor, not the real one.
  XMoveWindow(display_, terminal, kReal + 100, 100);
  XEvent maximise{};
  maximise.xclient.type = ClientMessage;
  maximise.xclient.window = terminal;
  maximise.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
  maximise.xclient.format = 32;
  maximise.xclient.data.l[0] = 1;  // add
  maximise.xclient.data.l[1] =
      static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  maximise.xclient.data.l[2] =
      static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  maximise.xclient.data.l[3] = 1;  // from an application
  ASSERT_TRUE(test_support::eventually(
      [&] {
        const auto [x, y, width, height] = placement(terminal);
        return x >= area.x + 100 && x < area.x + 150;
      },
      std::chrono::seconds(20)))
      << "the window manager did not move the window onto the area: "
      << fmt::format("{}", fmt::join(placement(terminal), ","));
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &maximise);
  XSync(display_, False);
  ASSERT_TRUE(test_support::eventually(
      [&] {
        const auto [x, y, width, height] = placement(terminal);
        return x >= area.x && width > area.width - 50 && width <= area.width &&
               height > area.height - 100 && height <= area.height;
      },
      std::chrono::seconds(20)))
      << "not maximised over the area";
  save_when(area, "virtual_area_openbox_maximised.png",
            [](XImage* image) { return XGetPixel(image, 640, 400) != 0; });

  // Taken away: the window comes back onto the real display.
  ASSERT_TRUE(outputs.show({}));
  EXPECT_TRUE(test_support::eventually(
      [&] {
        const auto [x, y, width, height] = placement(terminal);
        return x >= 0 && x + width <= kReal;
      },
      std::chrono::seconds(20)))
      << "the window stayed off the screen";
}

TEST_F(VirtualAreas, an_area_is_a_monitor_of_its_own_name_that_takes_the_size_asked_for) {
  VirtualOutputs outputs("");
  // It starts in the first of its modes that fits beside the real display.
  ASSERT_TRUE(outputs.show({{2, {{4096, 2160, 60}, {2560, 1080, 60}, {1920, 1080, 60}}, {}}}));
  const std::string name = virtual_area_name(2);
  auto facility = make_monitor_facility();
  auto monitors = facility->monitors();
  ASSERT_TRUE(monitors) << monitors.error().text;
  ASSERT_EQ(monitors->size(), 2u);
  const MonitorInfo& real = (*monitors)[0];
  const MonitorInfo& area = (*monitors)[1];
  EXPECT_EQ(real.device_name, "screen");
  EXPECT_TRUE(real.is_primary);
  EXPECT_EQ(area.device_name, name);
  EXPECT_EQ(area.friendly_name, name);
  EXPECT_EQ(area.rect, (DesktopRect{kReal, 0, 1920, kHeight}));
  EXPECT_EQ(area.rotation, 0.0f);
  EXPECT_EQ(area.refresh_rate, 0.0f);
  EXPECT_FALSE(area.is_primary);
  // Display ids keep the low 32 bits: the area's stays apart from the output's.
  EXPECT_NE(static_cast<std::uint32_t>(area.id), static_cast<std::uint32_t>(real.id));
  auto at = facility->monitor_at(kReal + 10, 10);
  ASSERT_TRUE(at && *at);
  EXPECT_EQ((*at)->id, area.id);
  auto edid = facility->edid(area.id);
  ASSERT_FALSE(edid);
  EXPECT_EQ(edid.error().kind, ErrorKind::NotFound);
  auto configurator = facility->display_configurator();
  auto devices = configurator->attached_devices();
  ASSERT_TRUE(devices);
  ASSERT_EQ(devices->size(), 1u) << "only outputs are placed by the configurator";
  EXPECT_EQ(devices->front().name, "screen");

  // A smaller mode shrinks the area and the screen with it; the driver keeps it so when the
  // change is told, instead of restoring the size it made.
  ASSERT_TRUE(configurator->set_mode(name, 1280, 720, 60));
  const VirtualArea smaller{kReal, 0, 1280, 720};
  EXPECT_EQ(listed(name)->rect, (DesktopRect{kReal, 0, 1280, 720}));
  EXPECT_EQ(screen_size(display_), std::pair(kReal + 1280, kHeight));
  ASSERT_TRUE(outputs.screen_changed());
  EXPECT_EQ(outputs.areas().at(2), smaller);
  EXPECT_TRUE(virtual_area_listed(display_, 2, smaller));

  // A size the screen cannot grow to is refused and changes nothing.
  auto refused = configurator->set_mode(name, kLargest, kHeight, 60);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Refused);
  EXPECT_EQ(refused.error().code, display_change_code::kBadMode);
  EXPECT_EQ(listed(name)->rect, (DesktopRect{kReal, 0, 1280, 720}));

  ASSERT_TRUE(outputs.show({}));
  EXPECT_FALSE(listed(name));
  EXPECT_EQ(screen_size(display_), std::pair(kReal, kHeight));
}

TEST_F(VirtualAreas, a_capture_of_an_area_waits_for_damage_there_and_brings_it) {
  VirtualOutputs outputs("");
  ASSERT_TRUE(outputs.show({monitor(6, 1280, 720)}));
  auto area = listed(virtual_area_name(6));
  ASSERT_TRUE(area);
  auto session = x11::make_screen_capture()->open({CaptureSource::Kind::Monitor, area->id, false});
  ASSERT_TRUE(session) << session.error().text;
  CaptureFrame frame;
  ASSERT_TRUE((*session)->grab(frame, 10s));
  EXPECT_EQ(std::pair(frame.width, frame.height), std::pair(1280u, 720u));

  // Drawn on the real display: no change of the area. Drawn over the area: the grab brings it,
  // and the change is told where it was drawn.
  auto draw = [&](int x, int y, unsigned long colour) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = colour;
    const Window window =
        XCreateWindow(display_, DefaultRootWindow(display_), x, y, 200, 100, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(display_, window);
    XSync(display_, False);
  };
  draw(300, 300, 0x00FF00);
  draw(kReal + 100, 200, 0xFF0000);
  ASSERT_TRUE((*session)->grab(frame, 10s));
  EXPECT_EQ(frame.sequence, 2u);
  ASSERT_FALSE(frame.changed.empty()) << "the change is told part by part";
  for (const auto& part : frame.changed) {
    EXPECT_GE(part.x, 100u);
    EXPECT_GE(part.y, 200u);
    EXPECT_LE(part.x + part.width, 300u);
    EXPECT_LE(part.y + part.height, 300u);
  }
  const std::uint8_t* pixel = frame.image().data() + std::size_t{250} * frame.stride + 150 * 4;
  EXPECT_EQ((std::array<std::uint8_t, 3>{pixel[0], pixel[1], pixel[2]}),
            (std::array<std::uint8_t, 3>{0, 0, 0xFF}))
      << "BGRA of the red window";
}

// The pointer moving elsewhere, just after something was drawn over the area, does not make the
// capture forget that drawing.
TEST_F(VirtualAreas, a_pointer_move_elsewhere_does_not_hide_a_change_of_the_area) {
  VirtualOutputs outputs("");
  ASSERT_TRUE(outputs.show({monitor(6, 1280, 720)}));
  auto area = listed(virtual_area_name(6));
  ASSERT_TRUE(area);
  auto session = x11::make_screen_capture()->open({CaptureSource::Kind::Monitor, area->id, true});
  ASSERT_TRUE(session) << session.error().text;
  CaptureFrame frame;
  ASSERT_TRUE((*session)->grab(frame, 10s));
  XTestFakeMotionEvent(display_, -1, 100, 100, CurrentTime);  // on the real display
  XSync(display_, False);
  (void)(*session)->grab(frame, 500ms);  // the move may bring a frame or not
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0xFF0000;
  const Window window = XCreateWindow(display_, DefaultRootWindow(display_), kReal + 100, 200, 200,
                                      100, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &attributes);
  XMapWindow(display_, window);
  XSync(display_, False);
  XTestFakeMotionEvent(display_, -1, 300, 300, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE((*session)->grab(frame, 5s)) << "the drawing was not brought";
  const std::uint8_t* pixel = frame.image().data() + std::size_t{250} * frame.stride + 150 * 4;
  EXPECT_EQ((std::array<std::uint8_t, 3>{pixel[0], pixel[1], pixel[2]}),
            (std::array<std::uint8_t, 3>{0, 0, 0xFF}));
}

}  // namespace
}  // namespace platform::xrandr
