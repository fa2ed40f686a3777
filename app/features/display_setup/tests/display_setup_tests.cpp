// The display setups: the ultrawide outline and the layout preview; the monitor list's changes
// reaching the renderer, the size picker's restore, the saved setups page and the launch rules;
// and the screens saved as pictures.
#include <gtest/gtest.h>

#include "app/common/remove_all_controller.h"
#include "app/common/resolution_picker_controller.h"
#include "app/features/display_setup/advanced_setup_controller.h"
#include "app/features/display_setup/basic_setup_controller.h"
#include "app/features/display_setup/monitor_items_controller.h"
#include "app/features/display_setup/preview_geometry.h"
#include "app/features/display_setup/saved_setups_controller.h"
#include "app/features/display_setup/ultrawide_outline.h"
#include "app/testing/page_window.h"
#include "app/testing/screen_world.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::display_setup {
namespace {

namespace server = ipc_messages::server_message;
namespace window_type = common_kox::data::rendering_window_type;
using app::common::RemoveAllController;
using app::common::ResolutionPickerController;
using app::testing::monitor;
using app::testing::PageWindow;
using app::testing::ScreenWorld;
using app::testing::virtual_glasses;
using common_kox::data::Fps;
using common_kox::data::RenderingWindow;
using common_kox::data::Resolution;
using services::native::VirtualDisplayResolution;

TEST(UltrawideOutline, the_edges_bow_inwards_and_the_outline_closes) {
  const Outline o = ultrawide_outline(210, 100);
  EXPECT_EQ(o.start, QPointF(0, 16));  // r = 0.16 * 100
  ASSERT_EQ(o.segments.size(), 8u);
  EXPECT_EQ(o.segments[0].control, QPointF(0, 0));
  const QPointF top_start = quad_point({0, 0}, {105, 30}, {210, 0}, 16.0 / 210);
  EXPECT_EQ(o.segments[0].end, top_start);
  // The top edge's far corner mirrors the near one.
  EXPECT_NEAR(o.segments[1].end.x(), 210 - top_start.x(), 1e-9);
  EXPECT_NEAR(o.segments[1].end.y(), top_start.y(), 1e-9);
  EXPECT_EQ(o.segments[2].end, QPointF(210, 16));
  EXPECT_TRUE(o.segments[3].line);
  EXPECT_EQ(o.segments[3].end, QPointF(210, 84));
  EXPECT_EQ(o.segments.back().end, o.start);
  // A tiny box keeps the corner radius at its lower bound.
  EXPECT_EQ(ultrawide_outline(20, 10).start, QPointF(0, 4));
}

TEST(LayoutPreview, tilted_neighbours_turn_about_their_centre_line_in_perspective) {
  // Where a point of a 100 x 60 tile lands, after the perspective divide.
  const auto land = [](const QMatrix4x4& m, double x, double y) {
    const QVector4D p = m * QVector4D(float(x), float(y), 0, 1);
    return QPointF(p.x() / p.w(), p.y() / p.w());
  };
  const QMatrix4x4 flat = preview_tilt(100, 60, 0);
  EXPECT_EQ(land(flat, 100, 60), QPointF(100, 60));
  for (const double radians : {0.9, -0.9}) {
    const QMatrix4x4 m = preview_tilt(100, 60, radians);
    const QPointF centre = land(m, 50, 10);
    EXPECT_NEAR(centre.x(), 50, 1e-4) << "the centre line stays";
    EXPECT_NEAR(centre.y(), 10, 1e-4);
    const double left = land(m, 0, 60).y() - land(m, 0, 0).y();
    const double right = land(m, 100, 60).y() - land(m, 100, 0).y();
    // The edge turned away is shorter than the one turned towards the viewer.
    EXPECT_EQ(radians > 0, right < left) << radians;
    EXPECT_GT(std::abs(right - left), 10.0) << radians;
    const double width = land(m, 100, 30).x() - land(m, 0, 30).x();
    EXPECT_LT(width, 70.0) << "turned, not flat";
  }
}

TEST(MonitorItems, a_changed_property_reaches_the_list_and_the_renderer) {
  auto off = monitor(2, "Side");
  off.properties.enabled = false;
  ScreenWorld world({monitor(1, "Main"), off});
  MonitorItemsController items;
  items.setResolution(2, static_cast<int>(Resolution::R1440p));
  auto side = off;
  side.properties.capture_resolution = Resolution::R1440p;
  items.toggleEnabled(1, false);
  auto main = world.monitors[0];
  main.properties.enabled = false;
  items.setFps(2, static_cast<int>(Fps::F90));
  auto side_90 = side;
  side_90.properties.capture_fps = Fps::F90;
  items.toggleEnabled(2, true);
  auto side_on = side_90;
  side_on.properties.enabled = true;
  world.run_events();
  EXPECT_EQ(world.sent(), (std::vector<ipc_messages::ServerMessage>{
                              server::Deactivate{side}, server::Deactivate{main},
                              server::Deactivate{side_90}, server::Activate{side_on}}));
  EXPECT_EQ(world.bridge->renderingWindows()[1], side_on);
  EXPECT_EQ(items.monitors().size(), 2);
}

TEST(ResolutionPicker, it_starts_on_the_stored_size_else_full_hd_and_reports_it_once) {
  ScreenWorld world;
  {
    ResolutionPickerController picker;
    std::vector<int> reported;
    QObject::connect(&picker, &ResolutionPickerController::chosen,
                     [&](int index) { reported.push_back(index); });
    picker.componentComplete();
    EXPECT_TRUE(reported.empty());  // after the first frame
    world.run_events();
    ASSERT_EQ(reported, std::vector<int>{14});
    EXPECT_EQ(VirtualDisplayResolution::options()[14].width, 1920u);
    picker.choose(11);
    EXPECT_EQ(reported, (std::vector<int>{14, 11}));
  }
  EXPECT_EQ(ResolutionPickerController::restoredIndex(), 11);
  world.storage->setLastSelectedResolutionKey(QStringLiteral("1x1-gone-1:1"));
  EXPECT_EQ(ResolutionPickerController::restoredIndex(), 14);
}

TEST(RemoveAll, the_label_counts_the_virtual_displays_as_the_monitors_change) {
  ScreenWorld world;
  RemoveAllController button;
  world.run_events();
  EXPECT_EQ(button.label(), "Remove All");
  world.virtual_ids = {7, 8};
  world.monitors.push_back(monitor(7, "Virtual Desktop 1"));
  QCoro::waitFor(world.bridge->refreshAvailableMonitors());
  EXPECT_TRUE(services::testing::events_until([&] { return button.count() == 2; }));
  EXPECT_EQ(button.label(), "Remove All (2)");
}

TEST(SavedSetups, setups_are_listed_with_their_windows_and_deleting_the_last_empties_the_page) {
  ScreenWorld world;
  std::map<std::string, std::vector<RenderingWindow>> stored{
      {"Desk", {monitor(3, "A"), monitor(4, "B", 2560, 1440)}}, {"Empty", {}}};
  world.api.answer<services::native::DisplaySetups>("display_setup_manager_get_all_setups", [&] {
    services::native::DisplaySetups all;
    for (const auto& [name, windows] : stored) all[name] = {};
    return all;
  });
  world.api.answer<std::vector<RenderingWindow>>(
      "display_setup_manager_get_rendering_windows", [&] {
        auto name =
            std::get<1>(world.api
                            .args_of<services::native::DisplaySetupManagerHandle, std::string>(
                                "display_setup_manager_get_rendering_windows")
                            .back());
        return stored[name];
      });
  world.api.answer<void>(
      "display_setup_manager_remove_setup", [&]() -> services::native::NativeResult<void> {
        auto name =
            std::get<1>(world.api
                            .args_of<services::native::DisplaySetupManagerHandle, std::string>(
                                "display_setup_manager_remove_setup")
                            .back());
        stored.erase(name);
        return {};
      });
  SavedSetupsController page;
  ASSERT_TRUE(services::testing::events_until([&] { return page.setups().size() == 2; }));
  const auto desk = page.setups()[0].toMap();
  EXPECT_EQ(desk["title"], "Desk (2 monitors)");
  EXPECT_EQ(desk["lines"], "- 3 - 1920x1080\n- 4 - 2560x1440");
  EXPECT_EQ(page.setups()[1].toMap()["title"], "Empty (0 monitors)");
  EXPECT_EQ(page.choice("Desk").value<SavedSetup>().windows.size(), 2u);

  page.removeSetup("Desk");
  ASSERT_TRUE(services::testing::events_until([&] { return page.setups().size() == 1; }));
  page.removeSetup("Empty");
  ASSERT_TRUE(services::testing::events_until([&] { return page.setups().isEmpty(); }));
  EXPECT_EQ(world.api.calls_named("display_setup_manager_load"), 1);
}

TEST(AdvancedSetup, launching_needs_an_enabled_monitor_or_a_saved_setup) {
  auto off = monitor(1, "Main");
  off.properties.enabled = false;
  ScreenWorld world({off});
  AdvancedSetupController setup;
  setup.connectRiRidid();
  EXPECT_EQ(world.message(), "Please enable at least one display to start RiRidid");

  setup.selectSetup(QVariant::fromValue(SavedSetup{"Desk", {monitor(5, "Saved")}}));
  EXPECT_EQ(setup.savedSetupTitle(), "Display Setup: Desk");
  EXPECT_EQ(setup.savedSetupCount(), "Desktops: 1");
  setup.selectSetup(QVariant());
  EXPECT_FALSE(setup.hasSavedSetup());
}

TEST(BasicSetup, sliders_send_every_value_and_the_ultrawide_layout_asks_for_its_own_size) {
  ScreenWorld world({monitor(1, "Main")});
  world.bridge->setSelectedDevice(virtual_glasses());
  BasicSetupController basic;
  basic.setDevice(QVariant::fromValue(virtual_glasses()));
  basic.componentComplete();
  EXPECT_DOUBLE_EQ(basic.gap(), 0.1);
  EXPECT_TRUE(basic.singleMonitor());
  basic.setCurvature(0.123456);
  basic.setGap(0.25);
  EXPECT_EQ(world.sent(),
            (std::vector<ipc_messages::ServerMessage>{server::SetBasicModeCurvature{0.123456f},
                                                      server::SetBasicModeGap{0.25f}}));
  EXPECT_FALSE(basic.basicModeOnly());
  basic.setBasicModeOnly(true);
  EXPECT_TRUE(world.storage->basicModeOnly());

  basic.setResolution(11);  // 2560 x 1440
  basic.launchLayout(0);    // UltraWide 21:9
  ASSERT_TRUE(services::testing::events_until(
      [&] { return world.api.calls_named("virtual_display_add_virtual_display") > 0; }));
  auto config = std::get<1>(
      world.api
          .args_of<services::native::VirtualDisplayHandle, services::native::VirtualDisplayConfig>(
              "virtual_display_add_virtual_display")
          .front());
  EXPECT_EQ(config.width, 2560u);
  EXPECT_EQ(config.height, 1080u);
}

TEST(BasicSetup, the_native_3dof_switch_follows_the_glasses_answer) {
  ScreenWorld world;
  world.api.answer_value<bool>("glasses_service_has_native_ultrawide_and_3dof", true);
  BasicSetupController basic;
  basic.setDevice(QVariant::fromValue(virtual_glasses()));
  basic.componentComplete();
  EXPECT_TRUE(services::testing::events_until([&] { return basic.native3DofSupported(); }));
  EXPECT_FALSE(basic.useNative3Dof());
  basic.setUseNative3Dof(true);
  EXPECT_TRUE(world.storage->getUseNative3Dof(virtual_glasses().product_id));
}

TEST(DisplaySetupScreens, the_basic_and_advanced_setups_are_saved_as_pictures) {
  ScreenWorld world({monitor(1, "DELL U2720Q"), monitor(2, "Glasses Display"),
                     monitor(3, "Virtual Desktop 1", 2560, 1440)});
  world.virtual_ids = {3};
  auto glasses = virtual_glasses();
  world.bridge->setSelectedDevice(glasses);
  world.bridge->setSelectedDisplayForGlasses(glasses, world.monitors[1]);
  PageWindow screen;
  ASSERT_NE(screen.window, nullptr);
  screen.show(QStringLiteral("features/ar_space/ArView.qml"),
              {{QStringLiteral("device"), QVariant::fromValue(glasses)}});
  ASSERT_NE(screen.find("DisplayBasicSetup"), nullptr);
  auto* grid = screen.find("layoutGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->property("columns").toInt(), 3);
  screen.save(QStringLiteral("basic_setup_layouts"));

  world.connect_renderer();
  screen.settle();
  EXPECT_TRUE(screen.find("curvatureSlider")->isVisible());
  EXPECT_TRUE(screen.find("gapSlider")->isVisible());
  screen.save(QStringLiteral("basic_setup_connected"));
  world.disconnect_renderer();

  screen.show(QStringLiteral("features/ar_space/ArView.qml"),
              {{QStringLiteral("device"), QVariant::fromValue(glasses)},
               {QStringLiteral("advancedSetup"), true}});
  ASSERT_NE(screen.find("DisplayAdvancedSetup"), nullptr);
  // The setup row's arrow keeps to the row's right edge, inside its 12-pixel margin.
  auto* row = screen.find("displaySetupSelector");
  auto* arrow = screen.find("setupSelectorButton");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(arrow, nullptr);
  const QRectF arrow_box = arrow->mapRectToItem(row, arrow->boundingRect());
  EXPECT_NEAR(arrow_box.right(), row->width() - 12, 1.0);
  screen.save(QStringLiteral("advanced_setup_monitors"));
}

TEST(DisplaySetupScreens, the_saved_setups_page_is_saved_as_a_picture) {
  ScreenWorld world;
  world.api.answer_value<services::native::DisplaySetups>(
      "display_setup_manager_get_all_setups", services::native::DisplaySetups{{"Office", {}}});
  world.api.answer_value<std::vector<RenderingWindow>>(
      "display_setup_manager_get_rendering_windows",
      std::vector<RenderingWindow>{monitor(3, "A"), monitor(4, "B", 2560, 1440)});
  PageWindow screen;
  auto* page = screen.show(QStringLiteral("features/display_setup/SavedSetups.qml"));
  ASSERT_NE(page, nullptr);
  auto* saved = page->property("controller").value<QObject*>();
  ASSERT_TRUE(services::testing::events_until(
      [&] { return saved->property("setups").toList().size() == 1; }));
  screen.save(QStringLiteral("saved_setups"));
}

}  // namespace
}  // namespace app::features::display_setup
