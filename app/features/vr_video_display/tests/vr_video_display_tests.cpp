// The VR-video display choice: which desktop display shows a monitor, the list labels, the
// dialog's result, and the flow that stores the choice, places the window and opens the lobby.

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/features/vr_video_display/display_match.h"
#include "app/features/vr_video_display/vr_video_display_dialog.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video_display {
namespace {

using namespace std::chrono_literals;
using services::native::testing::FakeNativeCoreApi;
using services::native::testing::monitor;
namespace adu = ar_driver_utils;

DisplayRecord display(QString name, int w, int h, std::optional<QPoint> at = {}) {
  return {std::move(name), QSize(w, h), at, std::nullopt};
}
RenderingWindow window_at(std::uint32_t id, int x, int y, std::uint32_t w = 1920,
                          std::uint32_t h = 1080) {
  RenderingWindow window = monitor(id, "Monitor " + std::to_string(id), w, h);
  window.x = x;
  window.y = y;
  return window;
}

TEST(DisplayForWindow, matches_by_position_then_by_size_then_takes_the_primary) {
  const auto left = display("DP-1", 2560, 1440, QPoint(0, 0));
  const auto right = display("HDMI-1", 1920, 1080, QPoint(2560, 0));
  const auto unplaced = display("eDP-1", 3840, 2160);  // no position: counts as 0, 0
  const auto primary = display("primary", 1280, 720, QPoint(0, 0));
  struct Case {
    const char* what;
    RenderingWindow window;
    std::vector<DisplayRecord> displays;
    QString expected;
  };
  const std::vector<Case> cases{
      {"same position", window_at(1, 2560, 0), {left, right}, "HDMI-1"},
      {"no position counts as the origin", window_at(2, 0, 0, 800, 600), {unplaced, left}, "eDP-1"},
      {"same size elsewhere", window_at(3, 5000, 0, 2560, 1440), {right, left}, "DP-1"},
      {"nothing matches", window_at(4, 7000, 7000, 1024, 768), {left, right}, "primary"},
  };
  for (const auto& c : cases) {
    const auto found = display_for_window(c.window, c.displays, primary);
    ASSERT_TRUE(found.has_value()) << c.what;
    EXPECT_EQ(found->name, c.expected) << c.what;
  }
  EXPECT_FALSE(display_for_window(window_at(5, 9, 9), {}, std::nullopt).has_value());
}

TEST(DisplayLabels, name_the_display_or_its_place_and_give_the_size) {
  EXPECT_EQ(displayLabel(display("", 1920, 1080), 0), QStringLiteral("Display 1 (1920×1080)"));
  EXPECT_EQ(displayLabel(display("DELL U2720Q", 3840, 2160), 4),
            QStringLiteral("DELL U2720Q (3840×2160)"));
  RenderingWindow unnamed = monitor(3, "", 1280, 720);
  EXPECT_EQ(monitorLabel(unnamed), QStringLiteral("Display 3 (1280×720)"));
  EXPECT_EQ(monitorLabel(monitor(7, "XREAL One")), QStringLiteral("XREAL One (1920×1080)"));
}

TEST(VrVideoDisplayDialog, proceed_gives_the_selection_the_mode_asks_for) {
  const std::vector<RenderingWindow> windows{window_at(1, 0, 0), window_at(2, 1920, 0)};
  const std::vector<DisplayRecord> displays{display("A", 1920, 1080, QPoint(0, 0)),
                                            display("B", 1920, 1080, QPoint(1920, 0))};
  {
    VrVideoDisplayDialog dialog(windows, displays, true, windows[1], displays[0]);
    EXPECT_EQ(dialog.currentIndex(), 1);  // the remembered monitor
    dialog.choose(5);                     // outside the list: ignored
    dialog.choose(-1);
    EXPECT_EQ(dialog.currentIndex(), 1);
    dialog.choose(0);
    dialog.proceed();
    ASSERT_TRUE(dialog.result().has_value());
    EXPECT_TRUE(dialog.result()->prefer3dLobby);
    EXPECT_EQ(dialog.result()->renderingWindow->id, 1u);
    EXPECT_FALSE(dialog.result()->display.has_value());
  }
  {
    VrVideoDisplayDialog dialog({}, displays, true, std::nullopt, displays[1]);
    EXPECT_FALSE(dialog.listsMonitors());
    EXPECT_EQ(dialog.items(), (QStringList{"A (1920×1080)", "B (1920×1080)"}));
    EXPECT_EQ(dialog.currentIndex(), 1);
    dialog.proceed();
    EXPECT_EQ(dialog.result()->display->name, QStringLiteral("B"));
    EXPECT_FALSE(dialog.result()->renderingWindow.has_value());
  }
  {
    VrVideoDisplayDialog dialog(windows, displays, true, std::nullopt, displays[0]);
    dialog.setIs3d(false);
    EXPECT_EQ(dialog.description(),
              QStringLiteral("Open the 3-panel video browser in a normal window."));
    dialog.proceed();
    EXPECT_FALSE(dialog.result()->prefer3dLobby);
    EXPECT_FALSE(dialog.result()->renderingWindow || dialog.result()->display);
  }
  VrVideoDisplayDialog cancelled(windows, displays, false, std::nullopt, std::nullopt);
  int closed = 0;
  QObject::connect(&cancelled, &VrVideoDisplayDialog::closed, [&] { ++closed; });
  cancelled.cancel();
  cancelled.proceed();  // closed already
  EXPECT_FALSE(cancelled.result().has_value());
  EXPECT_EQ(closed, 1);
}

class VrVideoFlowTest : public ::testing::Test {
 protected:
  VrVideoFlowTest() {
    api.delay = 1ms;
    EXPECT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "prefs.json")));
  }

  VrVideoFlowLinks links() {
    VrVideoFlowLinks l;
    l.bridge = &bridge;
    l.storage = &storage;
    l.screens = [this] { return screens; };
    l.show_dialog = [this](VrVideoDisplayDialog& dialog) -> QCoro::Task<void> {
      shown_3d = dialog.is3d();
      shown_items = dialog.items();
      answer(dialog);
      co_return;
    };
    l.is_full_screen = [this] { return full_screen; };
    l.set_full_screen = [this](bool on) {
      full_screen = on;
      steps.push_back(on ? "enter full screen" : "leave full screen");
    };
    l.bring_to_display = [this](const DisplayRecord& d) {
      steps.push_back("bring to " + d.name.toStdString());
    };
    l.settle = 1ms;
    l.push_lobby = [this](const ArDevice&, bool is3d) {
      steps.push_back(is3d ? "lobby 3d" : "lobby 2d");
    };
    return l;
  }
  void run() {
    // Named arguments: a temporary passed by value to a coroutine is destroyed twice by GCC 12.
    const VrVideoFlowLinks flow = links();
    const std::function<bool()> mounted = [] { return true; };
    QCoro::waitFor(openVrVideoWithDisplayDialog(flow, glasses, mounted));
  }

  test_support::TempFolder folder;
  FakeNativeCoreApi api;
  services::StorageService storage{api};
  services::native::NativeBridgeService bridge{api, storage};
  ArDevice glasses{"xreal-1", "XREAL One", "XREAL",
                   0x3318,    0x0438,      adu::ArDeviceType(adu::ar_device::XrealOne{})};
  core::ScreenSnapshot screens{
      display("DP-1", 2560, 1440, QPoint(0, 0)),
      {display("DP-1", 2560, 1440, QPoint(0, 0)), display("XREAL", 1920, 1080, QPoint(2560, 0))},
      QPoint(10, 10)};
  std::function<void(VrVideoDisplayDialog&)> answer = [](VrVideoDisplayDialog& d) { d.proceed(); };
  bool full_screen = false;
  std::optional<bool> shown_3d;
  QStringList shown_items;
  std::vector<std::string> steps;
};

TEST_F(VrVideoFlowTest, first_use_opens_in_2d_and_proceeding_leaves_the_window_alone) {
  run();
  EXPECT_EQ(shown_3d, false);
  EXPECT_EQ(storage.preferences().get_bool(QStringLiteral("vr_video_prefer_3d_lobby")), false);
  EXPECT_EQ(steps, std::vector<std::string>{"lobby 2d"});
}

TEST_F(VrVideoFlowTest, the_3d_choice_remembers_the_monitor_and_goes_full_screen_on_its_display) {
  bridge.setRenderingWindows({window_at(1, 0, 0, 2560, 1440), window_at(2, 2560, 0)});
  full_screen = true;
  answer = [](VrVideoDisplayDialog& d) {
    d.setIs3d(true);
    d.choose(1);
    d.proceed();
  };
  run();
  EXPECT_EQ(shown_items, (QStringList{"Monitor 1 (2560×1440)", "Monitor 2 (1920×1080)"}));
  EXPECT_EQ(steps, (std::vector<std::string>{"leave full screen", "bring to XREAL",
                                             "enter full screen", "lobby 3d"}));
  EXPECT_TRUE(storage.vrVideoPrefer3dLobby());
  EXPECT_EQ(storage.getSelectedDisplayId(0x0438), 2);

  // Next time the dialog opens in 3D with that monitor preselected.
  answer = [](VrVideoDisplayDialog& d) {
    EXPECT_EQ(d.currentIndex(), 1);
    d.cancel();
  };
  steps.clear();
  run();
  EXPECT_EQ(shown_3d, true);
  EXPECT_TRUE(steps.empty());
}

TEST_F(VrVideoFlowTest, closing_without_proceed_stores_nothing_and_opens_nothing) {
  answer = [](VrVideoDisplayDialog& d) {
    d.setIs3d(true);
    d.cancel();
  };
  run();
  EXPECT_FALSE(storage.preferences().get_bool(QStringLiteral("vr_video_prefer_3d_lobby")));
  EXPECT_TRUE(steps.empty());
}

TEST_F(VrVideoFlowTest, the_3d_choice_without_any_display_still_goes_full_screen_where_it_is) {
  screens = {};
  answer = [](VrVideoDisplayDialog& d) {
    d.setIs3d(true);
    d.proceed();
  };
  run();
  EXPECT_EQ(steps, (std::vector<std::string>{"enter full screen", "lobby 3d"}));
}

}  // namespace
}  // namespace app::features::vr_video_display
