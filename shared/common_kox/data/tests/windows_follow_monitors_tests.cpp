#include "shared/common_kox/data/windows_follow_monitors.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_monitors.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/test_support/scoped_facility.h"

namespace common_kox::data {
namespace {

using platform::MonitorInfo;
using platform::WindowInfo;
using platform::WindowRect;

MonitorInfo monitor(std::uint64_t id, const char* name, std::int32_t x, std::int32_t y,
                    bool primary = false) {
  return MonitorInfo{id, name, "", {x, y, 1920, 1080}, 0.0f, 1.0, 60.0f, primary};
}

WindowInfo window(std::uint64_t handle, WindowRect rect, bool visible = true) {
  WindowInfo w;
  w.handle = handle;
  w.visible = visible;
  w.rect = rect;
  return w;
}

// Two monitors side by side; the sync moved DUMMY0 right of DUMMY1 and left (0, 0) bare.
const std::vector<MonitorInfo> kBefore{monitor(1, "DUMMY0", 0, 0, true),
                                       monitor(2, "DUMMY1", 1920, 0)};
const std::vector<MonitorInfo> kSynced{monitor(1, "DUMMY0", 3840, 0, true),
                                       monitor(2, "DUMMY1", 1920, 0)};

TEST(WindowsFollowMonitors, windows_go_with_their_monitor_and_none_is_left_on_no_monitor) {
  struct Case {
    const char* what;
    std::vector<MonitorInfo> after;
    WindowInfo window;
    std::optional<WindowRect> to;  // none: the window stays
  };
  const std::vector<Case> cases{
      {"on the moved monitor", kSynced, window(10, {100, 50, 600, 400}),
       WindowRect{3940, 50, 600, 400}},
      {"on the monitor that stayed", kSynced, window(11, {2000, 10, 300, 200}), std::nullopt},
      {"mostly on the moved one", kSynced, window(12, {1500, 0, 500, 300}),
       WindowRect{5340, 0, 500, 300}},
      {"hidden", kSynced, window(13, {100, 50, 600, 400}, false), std::nullopt},
      {"already on no monitor", kSynced, window(14, {-5000, 0, 100, 100}), std::nullopt},
      {"its monitor gone: onto the primary, kept inside",
       {monitor(1, "DUMMY0", 0, 0, true)},
       window(15, {3000, 900, 600, 400}),
       WindowRect{1080, 680, 600, 400}},
      {"nothing moved", kBefore, window(16, {100, 50, 600, 400}), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto moves = windows_following_monitors(kBefore, c.after, {c.window});
    if (!c.to) {
      EXPECT_TRUE(moves.empty()) << c.what;
    } else {
      EXPECT_EQ(moves, (std::vector<WindowMove>{{c.window.handle, *c.to}})) << c.what;
    }
  }
}

TEST(WindowsFollowMonitors, applying_display_positions_moves_the_windows_along) {
  auto monitors = std::make_shared<platform::FakeMonitorFacility>(kBefore);
  auto desktop = std::make_shared<platform::FakeDesktopWindows>();
  desktop->add_window(window(10, {100, 50, 600, 400}));
  test_support::ScopedFacility<platform::MonitorFacility> m{platform::set_monitor_facility,
                                                            monitors};
  test_support::ScopedFacility<platform::DesktopWindows> d{platform::set_desktop_windows, desktop};
  std::ostringstream out;
  ASSERT_TRUE(apply_display_positions({{{1, "DUMMY0"}, {3840, 0}}}, out)) << out.str();
  EXPECT_EQ(desktop->find(10)->rect, (WindowRect{3940, 50, 600, 400}));
}

}  // namespace
}  // namespace common_kox::data
