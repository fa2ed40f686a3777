// The AR screen: what it offers for the glasses' state, the launch target, the disconnect
// button's watch on the selected device, and leaving the screen; each state saved as a picture.
#include <gtest/gtest.h>

#include "app/features/ar_space/ar_view_controller.h"
#include "app/features/ar_space/tests/screen_window.h"
#include "app/features/ar_space/tests/screen_world.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::ar_space {
namespace {

using testing::monitor;
using testing::ScreenWindow;
using testing::ScreenWorld;
using testing::virtual_glasses;

TEST(ArScreen, without_a_display_it_offers_the_selection_and_a_choice_shows_the_setup) {
  ScreenWorld world({monitor(1, "DELL U2720Q"), monitor(2, "Glasses Display", 1920, 1080)});
  auto glasses = virtual_glasses();
  world.bridge->setSelectedDevice(glasses);
  ScreenWindow screen;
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

}  // namespace
}  // namespace app::features::ar_space
