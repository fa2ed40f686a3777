// The AR screen: what it offers for the glasses' state, the launch target, the disconnect
// button's watch on the selected device, and leaving the screen; each state saved as a picture.
#include <gtest/gtest.h>

#include "app/features/ar_space/ar_view_controller.h"
#include "app/features/ar_space/disconnect_button_controller.h"
#include "app/services/tests/waiting_deep_link.h"
#include "app/testing/page_window.h"
#include "app/testing/screen_world.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::ar_space {
namespace {

using app::testing::monitor;
using app::testing::PageWindow;
using app::testing::ScreenWorld;
using app::testing::virtual_glasses;

TEST(ArScreen, without_a_display_it_offers_the_selection_and_a_choice_shows_the_setup) {
  ScreenWorld world({monitor(1, "DELL U2720Q"), monitor(2, "Glasses Display", 1920, 1080)});
  auto glasses = virtual_glasses();
  world.bridge->setSelectedDevice(glasses);
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  auto* page = screen.show(QStringLiteral("features/ar_space/ArView.qml"),
                           {{QStringLiteral("device"), QVariant::fromValue(glasses)},
                            {QStringLiteral("advancedSetup"), true}});
  ASSERT_NE(page, nullptr);
  auto* selection = screen.find("displaySelection");
  ASSERT_NE(selection, nullptr);
  EXPECT_TRUE(selection->isVisible());
  EXPECT_FALSE(screen.find("launchTargetCard")->isVisible());
  screen.save(QStringLiteral("ar_view_display_selection"));

  QMetaObject::invokeMethod(selection, "selected", Q_ARG(QVariant, QVariant(2)));
  screen.settle();
  EXPECT_EQ(world.bridge->selectedMonitor()->id, 2u);
  EXPECT_FALSE(selection->isVisible());
  EXPECT_TRUE(screen.find("launchTargetCard")->isVisible());
  EXPECT_NE(screen.find("DisplayAdvancedSetup"), nullptr);
  screen.save(QStringLiteral("ar_view_advanced_setup"));
}

TEST(ArScreen, an_openxr_device_shows_its_setup_at_once_and_never_a_launch_target) {
  ScreenWorld world({monitor(1, "DELL U2720Q")});
  auto openxr = virtual_glasses("openxr");
  openxr.device_type = ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::OpenXR{});
  world.bridge->setSelectedDevice(openxr);
  world.bridge->setSelectedMonitor(world.monitors[0]);
  ArViewController view;
  view.setDevice(QVariant::fromValue(openxr));
  view.componentComplete();
  EXPECT_TRUE(view.showSetup());
  EXPECT_FALSE(view.showLaunchTarget());
  EXPECT_EQ(view.title(), "Virtual Glasses connected");
}

TEST(ArScreen,
     while_a_link_waits_for_glasses_the_title_does_not_call_the_virtual_device_connected) {
  ScreenWorld world({monitor(1, "DELL U2720Q")});
  auto glasses = virtual_glasses();
  world.bridge->setSelectedDevice(glasses);
  services::testing::WaitingDeepLink links(glasses);
  ArViewController view;
  view.setDevice(QVariant::fromValue(glasses));
  view.componentComplete();
  int changes = 0;
  QObject::connect(&view, &ArViewController::changed, [&] { ++changes; });
  links.open();
  EXPECT_EQ(view.title(), "Waiting for glasses...");
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(services::testing::events_until([&] { return !links.service->waitingForGlasses(); }));
  EXPECT_EQ(view.title(), "Virtual Glasses connected") << "the link gave up";
  EXPECT_EQ(changes, 2);
}

TEST(ArScreen, the_launch_target_hides_while_connected_and_leaving_stops_the_renderer) {
  ScreenWorld world({monitor(1, "DELL U2720Q"), monitor(2, "Glasses Display")});
  auto glasses = virtual_glasses();
  world.bridge->setSelectedDevice(glasses);
  {
    ArViewController view;
    view.setDevice(QVariant::fromValue(glasses));
    view.componentComplete();
    view.setSelectedDisplay(2);
    EXPECT_TRUE(view.showLaunchTarget());
    EXPECT_EQ(view.launchTargetTitle(), "RiRidid Desktop: Glasses Display");
    world.connect_renderer();
    EXPECT_FALSE(view.showLaunchTarget());
    EXPECT_TRUE(view.showSetup());
    // The choice is kept for these glasses.
    EXPECT_EQ(world.storage->getSelectedDisplayId(glasses.product_id), 2);
  }
  // Leaving the screen stopped the renderer with the defaults: the flags are reset.
  EXPECT_TRUE(services::testing::events_until([&] { return !world.renderer->isConnected(); }));
}

TEST(ArScreen, the_disconnect_button_leaves_once_the_selected_device_is_not_its_own) {
  ScreenWorld world;
  int home = 0;
  world.bridge->setNavigateHome([&] { ++home; });
  auto glasses = virtual_glasses();
  world.bridge->setSelectedDevice(glasses);
  const int before = services::testing::log_lines_ending_with("Selected device disconnected");

  DisconnectButtonController button;
  button.setDevice(QVariant::fromValue(glasses));
  button.componentComplete();
  EXPECT_EQ(home, 0);
  world.bridge->setSelectedDevice(virtual_glasses("another"));
  EXPECT_EQ(home, 1);
  // The clearing that follows does not send the user home a second time.
  world.run_events();
  EXPECT_EQ(world.bridge->selectedDevice(), std::nullopt);
  EXPECT_EQ(home, 1);
  EXPECT_EQ(services::testing::log_lines_ending_with("Selected device disconnected"), before + 1);

  // A screen opened for glasses that are not selected leaves at once.
  DisconnectButtonController late;
  late.setDevice(QVariant::fromValue(glasses));
  late.componentComplete();
  EXPECT_EQ(home, 2);
}

}  // namespace
}  // namespace app::features::ar_space
