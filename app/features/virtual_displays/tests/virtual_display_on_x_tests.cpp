// Adding a virtual display from the app over the real libnative_core.so and the driver program,
// on an Xvfb whose one output shows less than the screen can hold, as a desktop whose video
// driver has no spare outputs: the add reports the new display and the monitor selection lists
// it by its name.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/display_selection_controller.h"
#include "app/features/virtual_displays/add_virtual_displays_controller.h"
#include "app/services/tests/locator_services.h"
#include "app/testing/page_window.h"
#include "app/testing/screen_world.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/facility.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/xrandr_output_mode.h"
#include "shared/test_support/xvfb_server.h"

#include <X11/Xlib.h>

namespace app::features::virtual_displays {
namespace {

namespace fs = std::filesystem;
using app::testing::PageWindow;
using app::testing::virtual_glasses;
using services::testing::events_until;

constexpr int k1920x1080 = 14;

fs::path build_folder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

TEST(VirtualDisplayWithoutSpareOutput, the_app_adds_a_display_and_its_monitor_selection_lists_it) {
  const fs::path library = build_folder() / "lib" / "libnative_core.so";
  const fs::path driver_program = build_folder() / "bin" / "orvelxr-virtual-display-driver";
  ASSERT_TRUE(fs::exists(library) && fs::exists(driver_program))
      << "the test's build makes native_core and the driver program";
  if (!test_support::XvfbServer::installed()) ORVELXR_FACILITY_SKIP() << "Xvfb is not installed";
  auto server = test_support::XvfbServer::start("3840x1080x24");
  ASSERT_TRUE(server) << "Xvfb did not start";
  test_support::DisplayEnvironment environment(*server);
  // The real platform, and the library's files in a home of the test's own.
  test_support::ScopedEnv real_platform("ORVELXR_PLATFORM", std::nullopt);
  test_support::TempFolder home;
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
  test_support::ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
  // Held open for the whole test: Xvfb resets, dropping its monitors, when its last client goes.
  Display* held = XOpenDisplay(nullptr);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(test_support::set_first_output_mode(held, 1920, 1080));

  // The driver serves its socket in the runtime folder, where the library looks for it.
  auto socket = common_kox::storage_manager::runtime_path("virtualdisplaydriver");
  ASSERT_TRUE(socket.has_value());
  test_support::ChildProcess driver(driver_program.string(), {});
  ASSERT_TRUE(driver.started());
  ASSERT_TRUE(test_support::eventually([&] { return fs::exists(*socket); })) << driver.err();

  // The services as start-up registers them, over the real library.
  services::testing::LocatorServices services(library, home.path());
  ASSERT_EQ(services.error(), "") << services::testing::app_log();
  auto& bridge = *services.bridge;
  QCoro::waitFor(bridge.refreshAvailableMonitors());
  ASSERT_EQ(bridge.renderingWindows().size(), 1u);

  // The add page's button: the new display is reported and the page closes.
  {
    AddVirtualDisplaysController page;
    bool added = false;
    QObject::connect(&page, &AddVirtualDisplaysController::added, [&] { added = true; });
    page.setResolution(k1920x1080);
    page.addDisplay();
    ASSERT_TRUE(events_until([&] { return added; }, std::chrono::seconds(20)))
        << services::testing::app_log();
  }
  QCoro::waitFor(bridge.refreshAvailableMonitors());
  const auto monitors = bridge.renderingWindows();
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[1].friendly_name, "ORVELXR-VIRTUAL-2");
  EXPECT_EQ(std::tuple(monitors[1].x, monitors[1].width, monitors[1].height),
            std::tuple(1920, 1920u, 1080u));

  {
    PageWindow screen;
    ASSERT_NE(screen.window, nullptr);
    screen.show(QStringLiteral("features/virtual_displays/MonitorSelectionView.qml"),
                {{QStringLiteral("device"), QVariant::fromValue(virtual_glasses())},
                 {QStringLiteral("title"), QStringLiteral("Select display for SteamVR")}});
    auto* card = screen.find("DisplaySelectionCard");
    ASSERT_NE(card, nullptr);
    const auto rows = card->property("controller").value<QObject*>()->property("monitors").toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].toMap()["id"].toULongLong(), monitors[1].id);
    screen.save(QStringLiteral("monitor_selection_virtual_display_without_spare_output"));
  }

  // The driver takes its displays off when it ends.
  driver.signal(SIGTERM);
  EXPECT_EQ(driver.wait(std::chrono::seconds(10)), std::optional<int>(0));
  XCloseDisplay(held);
}

}  // namespace
}  // namespace app::features::virtual_displays
