#include "shared/common_kox/data/common_monitor_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/fake/fake_monitors.h"
#include "shared/test_support/scoped_facility.h"

namespace common_kox::data {
namespace {

using platform::DesktopRect;
using platform::DisplayDevice;
using platform::FakeMonitorFacility;
using platform::MonitorInfo;
namespace code = platform::display_change_code;

constexpr std::uint64_t kWideHandle = 0x7'0000'0005;  // a handle wider than 32 bits

std::vector<MonitorInfo> two_displays() {
  return {
      MonitorInfo{kWideHandle, "DP-1", "DELL U2720Q", {0, 0, 2560, 1440}, 0.0f, 1.25, 59.95f, true},
      MonitorInfo{42, "HDMI-1", "", {2560, 0, 1080, 1920}, 90.0f, 1.0, 75.0f, false},
  };
}

class MonitorHandlerTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeMonitorFacility> fake_ =
      std::make_shared<FakeMonitorFacility>(two_displays());
  test_support::ScopedFacility<platform::MonitorFacility> scope_{platform::set_monitor_facility,
                                                                 fake_};
};

using CommonMonitorHandlerTest = MonitorHandlerTest;

TEST_F(CommonMonitorHandlerTest, lists_every_display_as_a_display_record) {
  const auto windows = CommonMonitorHandler::get_rendering_windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].encode_to_json(),
            R"({"id":5,"name":"DP-1","friendly_name":"DELL U2720Q","x":0,"y":0,"width":2560,)"
            R"("height":1440,"scale_factor":1.25,"window_type":{"Display":{"rotation":0.0,)"
            R"("refresh_rate":59.95,"is_primary":true}},"properties":{"enabled":true,)"
            R"("capture_resolution":"R1080p","capture_fps":"F60"},"pipewire_node_id":null})");
  // A display without a name of its own; rotated, so its mode is taller than wide.
  EXPECT_EQ(windows[1].encode_to_json(),
            R"({"id":42,"name":"HDMI-1","friendly_name":"Unknown Display 42","x":2560,"y":0,)"
            R"("width":1080,"height":1920,"scale_factor":1.0,"window_type":{"Display":)"
            R"({"rotation":90.0,"refresh_rate":75.0,"is_primary":false}},"properties":)"
            R"({"enabled":true,"capture_resolution":"R1080p","capture_fps":"F60"},)"
            R"("pipewire_node_id":null})");
}

TEST_F(CommonMonitorHandlerTest, index_lookup_picks_from_the_list) {
  EXPECT_EQ(CommonMonitorHandler::get_rendering_window_from_index(0)->name, "DP-1");
  EXPECT_EQ(CommonMonitorHandler::get_rendering_window_from_index(1)->name, "HDMI-1");
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_index(2));
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_index(UINT32_MAX));
}

TEST_F(CommonMonitorHandlerTest, position_lookup_finds_the_containing_display_only) {
  EXPECT_EQ(CommonMonitorHandler::get_rendering_window_from_position(2560, 1919)->name, "HDMI-1");
  EXPECT_EQ(CommonMonitorHandler::get_rendering_window_from_position(2559, 0)->name, "DP-1");
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_position(3640, 0));
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_position(100, 1440));  // a gap
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_position(-1, 0));
}

TEST_F(CommonMonitorHandlerTest, a_failed_enumeration_gives_nothing) {
  fake_->fail_listing("the display server went away");
  EXPECT_TRUE(CommonMonitorHandler::get_rendering_windows().empty());
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_index(0));
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_position(0, 0));
  EXPECT_FALSE(RenderingWindow{.id = 5}.is_matches(0, 0));
}

TEST(LogicalPosition, divides_rounds_and_clamps) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::pair<std::int32_t, std::int32_t> position;
    double scale;
    std::pair<std::int32_t, std::int32_t> expected;
  };
  const Case cases[] = {
      {{3840, 0}, 2.0, {1920, 0}},       {{3840, 0}, 0.0, {3840, 0}},  // not above zero: one
      {{3840, 0}, -2.0, {3840, 0}},      {{3840, 0}, -0.0, {3840, 0}},
      {{1001, -1001}, 1.5, {667, -667}}, {{3, -3}, 2.0, {2, -2}},          // halves away from zero
      {{5, -5}, 2.0, {3, -3}},           {{1, -1}, 1e-300, {kMax, kMin}},  // clamped, not undefined
      {{kMax, kMin}, 0.5, {kMax, kMin}}, {{1920, 1080}, kNaN, {0, 0}},
      {{1920, 1080}, kInf, {0, 0}},
  };
  for (const auto& c : cases) {
    MonitorLookupKey key;
    key.physical_position = c.position;
    key.scale_factor = c.scale;
    EXPECT_EQ(logical_position(key), c.expected)
        << c.position.first << "," << c.position.second << " / " << c.scale;
  }
}

TEST_F(CommonMonitorHandlerTest, handle_lookup_uses_the_scaled_position) {
  MonitorLookupKey key{"HDMI-1", 2160, 3840, {5120, 0}, 75000, 2.0};
  EXPECT_EQ(CommonMonitorHandler::get_rendering_window_from_handle(key)->name, "HDMI-1");
  key.scale_factor = 0.0;  // looked up at (5120, 0): no display there
  EXPECT_FALSE(CommonMonitorHandler::get_rendering_window_from_handle(key));
}

using IsMatchesTest = MonitorHandlerTest;

TEST_F(IsMatchesTest, matches_the_display_at_the_point_by_its_low_32_bit_id) {
  const RenderingWindow first{.id = 5};
  EXPECT_TRUE(first.is_matches(10, 10));
  EXPECT_FALSE(first.is_matches(2600, 10));  // the other display
  EXPECT_FALSE(first.is_matches(-10, 10));   // no display
  EXPECT_FALSE(RenderingWindow{.id = 0}.is_matches(-10, 10));

  // Any kind of record matches by its id alone.
  RenderingWindow web{.id = 42};
  web.window_type = rendering_window_type::WebApp{"https://example.org", "Example"};
  EXPECT_TRUE(web.is_matches(3000, 100));
}

using ApplyDisplayPositionsTest = MonitorHandlerTest;

std::string run_apply(const DisplayPositions& positions, bool& result) {
  std::ostringstream out;
  result = apply_display_positions(positions, out);
  return out.str();
}

TEST_F(ApplyDisplayPositionsTest, stages_the_named_displays_and_applies_them_together) {
  bool result = false;
  const auto output = run_apply({{{42, "HDMI-1"}, {-1080, -240}}, {{9, "GONE"}, {5, 5}}}, result);
  EXPECT_TRUE(result);
  EXPECT_EQ(output,
            "0: DP-1 - DELL U2720Q\n"
            "1: HDMI-1 - \n"
            "Found 2 active display devices\n"
            "Requested display positions: {DisplayFinder { id: 9, name: \"GONE\" }: (5, 5), "
            "DisplayFinder { id: 42, name: \"HDMI-1\" }: (-1080, -240)}\n"
            "Device Name: 'DP-1'\n"
            "Device Name: 'HDMI-1'\n"
            "Successfully set position for display HDMI-1 to (-1080, -240)\n"
            "Successfully applied all display position changes\n");
  EXPECT_EQ(fake_->applied(),
            (std::vector<FakeMonitorFacility::Positions>{{{"HDMI-1", {-1080, -240}}}}));
  EXPECT_EQ(CommonMonitorHandler::get_rendering_window_from_index(1)->x, -1080);
}

TEST_F(ApplyDisplayPositionsTest, matches_names_exactly_and_ignores_the_id) {
  bool result = false;
  // The id is not compared; the letter case is.
  run_apply({{{999, "DP-1"}, {0, 1920}}, {{42, "hdmi-1"}, {7, 7}}}, result);
  EXPECT_TRUE(result);
  EXPECT_EQ(fake_->applied(), (std::vector<FakeMonitorFacility::Positions>{{{"DP-1", {0, 1920}}}}));
}

TEST_F(ApplyDisplayPositionsTest, an_empty_map_still_applies) {
  bool result = false;
  const auto output = run_apply({}, result);
  EXPECT_TRUE(result);
  EXPECT_NE(output.find("Requested display positions: {}\n"), std::string::npos);
  EXPECT_EQ(fake_->apply_attempts(), 1);

  fake_->fail_apply(code::kFailed);
  EXPECT_NE(run_apply({}, result).find("Failed to apply display changes: DISP_CHANGE(-1)\n"),
            std::string::npos);
  EXPECT_FALSE(result);
}

TEST_F(ApplyDisplayPositionsTest, a_staging_failure_applies_nothing_and_leaves_nothing_staged) {
  struct Case {
    const char* what;
    void (*script)(FakeMonitorFacility&);
    std::string failure_line;
  };
  const Case cases[] = {
      {"refused", [](FakeMonitorFacility& f) { f.reject_stage("HDMI-1", code::kBadMode); },
       "Failed to set position for display HDMI-1: DISP_CHANGE(-2)\n"},
      {"no current mode", [](FakeMonitorFacility& f) { f.fail_current_mode("HDMI-1"); },
       "Failed to get current settings for display HDMI-1\n"},
  };
  for (const auto& c : cases) {
    auto fake = std::make_shared<FakeMonitorFacility>(two_displays());
    test_support::ScopedFacility scope(platform::set_monitor_facility, fake);
    c.script(*fake);
    bool result = true;
    const auto output = run_apply({{{5, "DP-1"}, {1080, 0}}, {{42, "HDMI-1"}, {0, 0}}}, result);
    EXPECT_FALSE(result) << c.what;
    EXPECT_NE(output.find("Device Name: 'DP-1'\n"
                          "Successfully set position for display DP-1 to (1080, 0)\n"
                          "Device Name: 'HDMI-1'\n" +
                          c.failure_line),
              std::string::npos)
        << c.what << "\n"
        << output;
    EXPECT_EQ(output.find("applied all"), std::string::npos) << c.what;
    EXPECT_EQ(fake->apply_attempts(), 0) << c.what;
    EXPECT_TRUE(fake->staged().empty()) << c.what;  // DP-1's staged move was dropped
    EXPECT_EQ(fake->monitors()->at(0).rect, (DesktopRect{0, 0, 2560, 1440})) << c.what;
  }
}

TEST_F(ApplyDisplayPositionsTest, a_device_without_a_name_is_skipped) {
  fake_->set_devices({DisplayDevice{3, "", "Phantom"}, DisplayDevice{4, "DP-1", "DELL U2720Q"}});
  bool result = false;
  const auto output = run_apply({{{0, ""}, {1, 1}}, {{0, "a \"b\"\\"}, {2, 2}}}, result);
  EXPECT_TRUE(result);
  EXPECT_EQ(output,
            "3:  - Phantom\n"
            "4: DP-1 - DELL U2720Q\n"
            "Found 2 active display devices\n"
            "Requested display positions: {DisplayFinder { id: 0, name: \"\" }: (1, 1), "
            "DisplayFinder { id: 0, name: \"a \\\"b\\\"\\\\\" }: (2, 2)}\n"
            "Device Name: ''\n"
            "Device Name: 'DP-1'\n"
            "Successfully applied all display position changes\n");
  EXPECT_EQ(fake_->applied(), (std::vector<FakeMonitorFacility::Positions>{{}}));
}

}  // namespace
}  // namespace common_kox::data
