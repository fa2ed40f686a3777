#include "platform/linux/xrandr_monitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shared/test_support/facility.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace platform::xrandr {
namespace {

class XrandrMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
    server_ = test_support::XvfbServer::start();
    ASSERT_TRUE(server_) << "Xvfb did not start";
    facility_ = make_monitor_facility(server_->display());
  }

  // What xrdb would do: the resources that new connections read.
  void set_resources(const char* text) {
    Display* display = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(display, nullptr);
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                    static_cast<int>(std::strlen(text)));
    XCloseDisplay(display);
  }

  std::unique_ptr<test_support::XvfbServer> server_;
  std::shared_ptr<MonitorFacility> facility_;
};

TEST_F(XrandrMonitors, lists_the_screen_of_the_server) {
  auto monitors = facility_->monitors();
  ASSERT_TRUE(monitors) << monitors.error().text;
  ASSERT_EQ(monitors->size(), 1u);
  const MonitorInfo& m = (*monitors)[0];
  EXPECT_EQ(m.device_name, "screen");    // Xvfb's one output
  EXPECT_EQ(m.friendly_name, "screen");  // no EDID: the output's name
  EXPECT_EQ(m.rect, (DesktopRect{0, 0, 1920, 1080}));
  EXPECT_EQ(m.rotation, 0.0f);
  EXPECT_EQ(m.scale_factor, 1.0);
  EXPECT_GE(m.refresh_rate, 0.0f);
  EXPECT_TRUE(m.is_primary);  // the server names none, so the first display is primary
  EXPECT_NE(m.id, 0u);

  auto again = facility_->monitors();
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)[0].id, m.id);  // stable while attached
}

TEST_F(XrandrMonitors, the_scale_follows_xft_dpi) {
  set_resources("Xft.antialias:\t1\nXft.dpi:\t144\n");
  auto monitors = facility_->monitors();
  ASSERT_TRUE(monitors);
  EXPECT_EQ((*monitors)[0].scale_factor, 1.5);
}

TEST_F(XrandrMonitors, finds_the_display_at_a_point_without_falling_back) {
  for (auto [x, y] : {std::pair{0, 0}, {1919, 1079}, {960, 540}}) {
    auto at = facility_->monitor_at(x, y);
    ASSERT_TRUE(at) << at.error().text;
    ASSERT_TRUE(at->has_value()) << x << "," << y;
    EXPECT_EQ((*at)->device_name, "screen");
  }
  for (auto [x, y] : {std::pair{1920, 0}, {0, 1080}, {-1, 0}, {INT32_MIN, INT32_MAX}}) {
    auto at = facility_->monitor_at(x, y);
    ASSERT_TRUE(at);
    EXPECT_FALSE(at->has_value()) << x << "," << y;
  }
}

TEST_F(XrandrMonitors, the_configurator_lists_stages_and_applies) {
  auto configurator = facility_->display_configurator();
  auto devices = configurator->attached_devices();
  ASSERT_TRUE(devices) << devices.error().text;
  ASSERT_EQ(devices->size(), 1u);
  EXPECT_EQ((*devices)[0].name, "screen");
  EXPECT_EQ((*devices)[0].index, 0u);
  EXPECT_FALSE((*devices)[0].description.empty());

  auto unknown = configurator->stage_position("HDMI-9", 0, 0);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, ErrorKind::NotFound);
  auto wrong_case = configurator->stage_position("Screen", 0, 0);
  ASSERT_FALSE(wrong_case);

  ASSERT_TRUE(configurator->stage_position("screen", 0, 0));
  auto applied = configurator->apply_staged();
  EXPECT_TRUE(applied) << applied.error().text;
}

TEST_F(XrandrMonitors, an_arrangement_beyond_the_screen_limit_changes_nothing) {
  // Xvfb cannot grow its screen past the size it started with.
  auto configurator = facility_->display_configurator();
  ASSERT_TRUE(configurator->stage_position("screen", 100, 50));
  auto applied = configurator->apply_staged();
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().code, display_change_code::kBadMode);
  auto monitors = facility_->monitors();
  ASSERT_TRUE(monitors);
  EXPECT_EQ((*monitors)[0].rect, (DesktopRect{0, 0, 1920, 1080}));
  // The failed apply cleared the stage: applying again changes nothing and succeeds.
  EXPECT_TRUE(configurator->apply_staged());
}

TEST_F(XrandrMonitors, the_edid_is_read_from_the_output_property) {
  auto monitors = facility_->monitors();
  ASSERT_TRUE(monitors && !monitors->empty());
  const std::uint64_t id = (*monitors)[0].id;
  auto none = facility_->edid(id);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, ErrorKind::NotFound);
  EXPECT_FALSE(facility_->edid(0x7fff'ffff).has_value()) << "no such output";

  // Any client may write an output's EDID, as our virtual display driver does.
  std::vector<std::uint8_t> written(256);
  for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i);
  Display* display = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(display, nullptr);
  XRRChangeOutputProperty(display, static_cast<RROutput>(id),
                          XInternAtom(display, RR_PROPERTY_RANDR_EDID, False), XA_INTEGER, 8,
                          PropModeReplace, written.data(), static_cast<int>(written.size()));
  XSync(display, False);
  XCloseDisplay(display);
  auto edid = facility_->edid(id);
  ASSERT_TRUE(edid.has_value()) << edid.error().text;
  EXPECT_EQ(*edid, std::vector<std::uint8_t>(written.begin(), written.begin() + 128))
      << "the base block only";

  // A base block that names the monitor: that name is the display's friendly name.
  std::vector<std::uint8_t> named(128, 0);
  const std::uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::copy(std::begin(header), std::end(header), named.begin());
  const std::string text = "DELL U2720Q\n";
  named[72 + 3] = 0xFC;
  std::copy(text.begin(), text.end(), named.begin() + 72 + 5);
  display = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(display, nullptr);
  XRRChangeOutputProperty(display, static_cast<RROutput>(id),
                          XInternAtom(display, RR_PROPERTY_RANDR_EDID, False), XA_INTEGER, 8,
                          PropModeReplace, named.data(), static_cast<int>(named.size()));
  XSync(display, False);
  XCloseDisplay(display);
  auto renamed = facility_->monitors();
  ASSERT_TRUE(renamed && !renamed->empty());
  EXPECT_EQ((*renamed)[0].friendly_name, "DELL U2720Q");
}

TEST_F(XrandrMonitors, a_mode_the_display_does_not_offer_is_refused_and_changes_nothing) {
  auto before = facility_->monitors();
  ASSERT_TRUE(before && !before->empty());
  auto configurator = facility_->display_configurator();
  auto refused = configurator->set_mode((*before)[0].device_name, 1234, 567, 60);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ErrorKind::Refused);
  EXPECT_EQ(configurator->set_mode("nothing", 1920, 1080, 60).error().kind, ErrorKind::NotFound);
  EXPECT_EQ(*facility_->monitors(), *before);
}

TEST(XrandrWithoutServer, reports_that_the_display_cannot_be_opened) {
  auto facility = make_monitor_facility(":4093");
  auto monitors = facility->monitors();
  ASSERT_FALSE(monitors);
  EXPECT_NE(monitors.error().text.find(":4093"), std::string::npos);
  EXPECT_FALSE(facility->monitor_at(0, 0));
  auto configurator = facility->display_configurator();
  EXPECT_FALSE(configurator->attached_devices());
  auto staged = configurator->stage_position("screen", 0, 0);
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().kind, ErrorKind::NotFound);
  EXPECT_FALSE(configurator->apply_staged());
}

}  // namespace
}  // namespace platform::xrandr
