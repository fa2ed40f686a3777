// The glasses screens drawn offscreen and saved for a person to look at.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include "app/features/glasses/glasses_settings_controller.h"
#include "app/features/glasses/imu_filter_controller.h"
#include "app/features/glasses/testing/fake_glasses_renderer.h"
#include "app/features/glasses/testing/screen_window.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::glasses {
namespace {

using features::testing::ScreenWindow;
using testing::FakeGlassesRenderer;

constexpr char kTuningPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 900
    height: 1000
    visible: true
    StackView {
        anchors.fill: parent
        initialItem: GlassesSettingsView { controller: tuning }
    }
}
)";

TEST(GlassesScreens, the_tuning_page_shows_the_reported_tuning_and_a_selected_pairing) {
  auto renderer = std::make_shared<FakeGlassesRenderer>();
  renderer->connected = true;
  ar_driver_utils::data::GlassStatePersistent state;
  state.name = "XREAL Air 2 Pro";
  state.yaw_sensitivity = 1.5f;
  state.invert_pitch = true;
  state.axis_pairs = {{"yaw", "pitch"}, {"pitch", "pitch"}, {"roll", "roll"}};
  renderer->settings = ar_driver_utils::GlassesSettingsUpdate{72.0f, state};
  GlassesSettingsController tuning(renderer);
  tuning.tapGlassesNode("roll");

  ScreenWindow screen;
  screen.context().setContextProperty("tuning", &tuning);
  ASSERT_TRUE(screen.load(kTuningPage));
  auto* cards = screen.find("tuningCards");
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(ScreenWindow::until([&] { return cards->isVisible(); }));
  EXPECT_TRUE(screen.save("glasses_tuning"));

  // Offline the page shows only the hint.
  renderer->setConnected(false);
  auto* hint = screen.find("offlineHint");
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(ScreenWindow::until([&] { return hint->isVisible() && !cards->isVisible(); }));
  EXPECT_TRUE(screen.save("glasses_tuning_offline"));
}

constexpr char kImuPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 800
    height: 900
    visible: true
    StackView {
        anchors.fill: parent
        initialItem: ImuFilterSelectionView { controller: choice }
    }
}
)";

TEST(GlassesScreens, the_imu_filter_choice_shows_the_selected_card_with_its_sliders) {
  ImuFilterLinks links;
  links.load = []() -> QCoro::Task<std::optional<ar_driver_utils::ImuFilterType>> {
    co_return ar_driver_utils::imu_filter::Mahony{0.05, 0.02};
  };
  ImuFilterController choice(links);
  ScreenWindow screen;
  screen.context().setContextProperty("choice", &choice);
  ASSERT_TRUE(screen.load(kImuPage));
  auto* kp = screen.find("slider_kp");
  ASSERT_TRUE(ScreenWindow::until([&] {
    kp = screen.find("slider_kp");
    return kp != nullptr;
  }));
  EXPECT_NEAR(kp->property("value").toDouble(), 0.1, 1e-9) << "clamped on load";
  EXPECT_TRUE(screen.save("imu_filter_choice"));
}

}  // namespace
}  // namespace app::features::glasses
