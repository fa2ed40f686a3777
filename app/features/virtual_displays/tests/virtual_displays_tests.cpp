// The page that adds a virtual monitor and the monitor selection: the sizes and rates asked
// for, the default name, the choice stored for the glasses; both saved as pictures.
#include <gtest/gtest.h>

#include "app/common/display_selection_controller.h"
#include "app/features/virtual_displays/add_virtual_displays_controller.h"
#include "app/testing/page_window.h"
#include "app/testing/screen_world.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::virtual_displays {
namespace {

namespace window_type = common_kox::data::rendering_window_type;
using app::common::DisplaySelectionController;
using app::testing::monitor;
using app::testing::PageWindow;
using app::testing::ScreenWorld;
using app::testing::virtual_glasses;

constexpr int k2560x1440 = 11;
constexpr int k1920x1080 = 14;

TEST(AddVirtualDisplays, vertical_swaps_the_sides_and_a_new_size_starts_at_60_hz) {
  ScreenWorld world;
  AddVirtualDisplaysController page;
  EXPECT_FALSE(page.config().has_value());
  page.addDisplay();  // before the picker reported: nothing
  world.run_events();
  EXPECT_EQ(world.api.calls_named("virtual_display_add_virtual_display"), 0);

  page.setResolution(k1920x1080);
  page.setRefreshRate(144);
  EXPECT_EQ(page.refreshRate(), 144);
  page.setResolution(k2560x1440);
  EXPECT_EQ(page.refreshRate(), 60);
  page.setVertical(true);
  EXPECT_EQ(page.sizeText(), "Display size: 1440x2560");
  const auto config = page.config();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->width, 1440u);
  EXPECT_EQ(config->height, 2560u);
  EXPECT_EQ(config->aux_value, 110u);
  EXPECT_EQ(config->refresh_rate, 60u);
  EXPECT_EQ(config->name, "Virtual Desktop 1");
  EXPECT_EQ(page.refreshRateLabels().front(), "24 Hz");
}

TEST(AddVirtualDisplays, the_default_name_is_new_only_after_a_display_was_added) {
  ScreenWorld world({monitor(1, "Virtual Desktop 1")});
  EXPECT_EQ(AddVirtualDisplaysController().defaultName(), "Virtual Desktop 2");
  EXPECT_EQ(AddVirtualDisplaysController().defaultName(), "Virtual Desktop 2");
  world.monitors.push_back(monitor(2, "Virtual Desktop 2"));
  QCoro::waitFor(world.bridge->refreshAvailableMonitors());
  EXPECT_EQ(AddVirtualDisplaysController().defaultName(), "Virtual Desktop 3");
}

TEST(AddVirtualDisplays, a_failed_add_keeps_the_page_and_says_why) {
  ScreenWorld world;
  AddVirtualDisplaysController page;
  bool closed = false;
  QObject::connect(&page, &AddVirtualDisplaysController::added, [&] { closed = true; });
  page.setResolution(k1920x1080);
  page.addDisplay();
  ASSERT_TRUE(services::testing::events_until([&] { return !world.message().isEmpty(); }));
  EXPECT_TRUE(world.message().startsWith("Failed to add desktop, please try again: "));
  EXPECT_TRUE(world.message().endsWith(": Failed to add virtual display"))
      << world.message().toStdString();
  EXPECT_FALSE(closed);
}

TEST(MonitorSelection, rows_show_the_primary_display_and_a_choice_is_stored_for_the_glasses) {
  auto primary = monitor(1, "LG UltraGear", 2560, 1440);
  primary.window_type = window_type::Display{0.0f, 144.0f, true};
  ScreenWorld world({primary, monitor(2, "Glasses")});
  DisplaySelectionController card;
  const auto rows = card.monitors();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap()["subtitle"], "2560x1440 @ 144.0Hz");
  EXPECT_TRUE(rows[0].toMap()["isPrimary"].toBool());
  EXPECT_FALSE(rows[1].toMap()["isPrimary"].toBool());

  const auto glasses = virtual_glasses();
  const QVariant chosen = card.chooseForGlasses(QVariant::fromValue(glasses), 2);
  EXPECT_EQ(chosen.value<common_kox::data::RenderingWindow>().id, 2u);
  EXPECT_EQ(world.storage->getSelectedDisplayId(glasses.product_id), 2);
  EXPECT_EQ(world.bridge->selectedMonitor()->id, 2u);
  EXPECT_FALSE(card.chooseForGlasses(QVariant::fromValue(glasses), 99).isValid());
}

TEST(VirtualDisplayScreens, the_add_page_and_the_monitor_selection_are_saved_as_pictures) {
  auto primary = monitor(1, "LG UltraGear", 2560, 1440);
  primary.window_type = window_type::Display{0.0f, 144.0f, true};
  ScreenWorld world({primary, monitor(2, "Glasses Display")});
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  screen.show(QStringLiteral("features/virtual_displays/AddVirtualDisplays.qml"));
  ASSERT_TRUE(services::testing::events_until([&] {
    auto* size = screen.find("displaySizeText");
    return size != nullptr && size->isVisible();
  }));
  screen.save(QStringLiteral("add_virtual_displays"));

  screen.show(QStringLiteral("features/virtual_displays/MonitorSelectionView.qml"),
              {{QStringLiteral("device"), QVariant::fromValue(virtual_glasses())},
               {QStringLiteral("title"), QStringLiteral("Select display for SteamVR")}});
  auto* card = screen.find("DisplaySelectionCard");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->property("controller").value<QObject*>()->property("monitors").toList().size(),
            2);
  screen.save(QStringLiteral("monitor_selection"));
}

}  // namespace
}  // namespace app::features::virtual_displays
