#include "app/services/desktop_layout_keeper.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_monitors.h"
#include "shared/common_kox/data/common_monitor_handler.h"
#include "shared/test_support/scoped_facility.h"

namespace app::services {
namespace {

using platform::MonitorInfo;

MonitorInfo monitor(std::uint64_t id, const char* name, std::int32_t x) {
  return MonitorInfo{id, name, "", {x, 0, 1920, 1080}, 0.0f, 1.0, 60.0f, id == 1};
}

TEST(DesktopLayoutKeeper, the_monitors_and_their_windows_go_back_where_they_were) {
  auto monitors = std::make_shared<platform::FakeMonitorFacility>(
      std::vector{monitor(1, "DUMMY0", 0), monitor(2, "DUMMY1", 1920)});
  auto desktop = std::make_shared<platform::FakeDesktopWindows>();
  platform::WindowInfo xterm;
  xterm.handle = 7;
  xterm.visible = true;
  xterm.rect = platform::WindowRect{100, 100, 640, 480};
  desktop->add_window(xterm);
  test_support::ScopedFacility<platform::MonitorFacility> m{platform::set_monitor_facility,
                                                            monitors};
  test_support::ScopedFacility<platform::DesktopWindows> d{platform::set_desktop_windows, desktop};

  DesktopLayoutKeeper keeper;
  keeper.remember();
  // The AR space moves DUMMY0 right of DUMMY1; a virtual display comes on meanwhile.
  std::ostringstream progress;
  ASSERT_TRUE(common_kox::data::apply_display_positions({{{1, "DUMMY0"}, {3840, 0}}}, progress));
  ASSERT_EQ(desktop->find(7)->rect->x, 3940);
  keeper.remember();  // a second start keeps the first arrangement
  keeper.restore();

  const auto now = monitors->monitors();
  ASSERT_TRUE(now);
  EXPECT_EQ((*now)[0].rect.x, 0);
  EXPECT_EQ((*now)[1].rect.x, 1920);
  EXPECT_EQ(desktop->find(7)->rect, (platform::WindowRect{100, 100, 640, 480}));
  EXPECT_FALSE(keeper.remembers());
  const auto applies = monitors->applied().size();
  keeper.restore();  // nothing kept: nothing moves
  EXPECT_EQ(monitors->applied().size(), applies);
}

}  // namespace
}  // namespace app::services
