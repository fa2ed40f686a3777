// The glasses screens drawn offscreen and saved for a person to look at.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include "app/features/glasses/glasses_osd_controller.h"
#include "app/features/glasses/glasses_settings_controller.h"
#include "app/features/glasses/imu_filter_controller.h"
#include "app/testing/document_window.h"
#include "app/testing/fake_glasses_renderer.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::glasses {
namespace {

using app::testing::DocumentWindow;
using app::testing::FakeGlassesRenderer;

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

  DocumentWindow screen;
  screen.context().setContextProperty("tuning", &tuning);
  ASSERT_TRUE(screen.load(kTuningPage));
  auto* cards = screen.find("tuningCards");
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return cards->isVisible(); }));
  EXPECT_TRUE(screen.save("glasses_tuning"));

  // Offline the page shows only the hint.
  renderer->setConnected(false);
  auto* hint = screen.find("offlineHint");
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return hint->isVisible() && !cards->isVisible(); }));
  EXPECT_TRUE(screen.save("glasses_tuning_offline"));
}

constexpr char kEmbeddedTuning[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 700
    height: 720
    visible: true
    GlassesSettingsView {
        x: 20; y: 20; width: 660
        embedded: true; header: true; pauseCard: false; fovCard: false
        controller: tuning
    }
}
)";

TEST(GlassesScreens, the_embedded_tuning_of_game_mode_has_the_header_and_no_pause_or_fov) {
  auto renderer = std::make_shared<FakeGlassesRenderer>();
  renderer->connected = true;
  renderer->settings =
      ar_driver_utils::GlassesSettingsUpdate{40.0f, ar_driver_utils::data::GlassStatePersistent{}};
  GlassesSettingsController tuning(renderer);
  DocumentWindow screen;
  screen.context().setContextProperty("tuning", &tuning);
  ASSERT_TRUE(screen.load(kEmbeddedTuning));
  auto* cards = screen.find("tuningCards");
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return cards->isVisible(); }));
  EXPECT_EQ(screen.find("pauseSwitch")->isVisible(), false);
  EXPECT_EQ(screen.find("fovSlider")->isVisible(), false);
  EXPECT_TRUE(screen.save("glasses_tuning_embedded"));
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
  DocumentWindow screen;
  screen.context().setContextProperty("choice", &choice);
  ASSERT_TRUE(screen.load(kImuPage));
  auto* kp = screen.find("slider_kp");
  ASSERT_TRUE(DocumentWindow::until([&] {
    kp = screen.find("slider_kp");
    return kp != nullptr;
  }));
  EXPECT_NEAR(kp->property("value").toDouble(), 0.1, 1e-9) << "clamped on load";
  EXPECT_TRUE(screen.save("imu_filter_choice"));
}

constexpr char kOsdPage[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    width: 800
    height: 900
    visible: true
    StackView {
        anchors.fill: parent
        initialItem: GlassesOsdView { controller: osd }
    }
}
)";

TEST(GlassesScreens, the_on_screen_display_shows_the_connect_card_then_the_glasses_settings) {
  namespace fe = ar_driver_utils::fusion_event;
  namespace gs = ar_driver_utils::glass_setting;
  using K = ar_driver_utils::GlassSettingKind;
  auto renderer = std::make_shared<FakeGlassesRenderer>();
  services::native::ArDevice device;
  device.name = "XREAL Air 2 Pro";
  GlassesOsdController osd(renderer, device);
  DocumentWindow screen;
  screen.context().setContextProperty("osd", &osd);
  ASSERT_TRUE(screen.load(kOsdPage));

  // The glasses went away once: the card says so.
  renderer->setConnected(true);
  renderer->push(ar_driver_utils::FusionEvent{fe::GlassConnected{"XREAL Air 2 Pro"}});
  renderer->setConnected(false);
  auto* status = screen.find("osdStatus");
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return status->isVisible(); }));
  EXPECT_EQ(status->property("text").toString(), "Glasses disconnected");
  EXPECT_TRUE(screen.save("glasses_osd_connect"));

  renderer->setConnected(true);
  renderer->push(ar_driver_utils::FusionEvent{fe::GlassConnected{"XREAL Air 2 Pro"}});
  renderer->push(
      ar_driver_utils::FusionEvent{fe::SupportedGlassSettings{{{K::Brightness, 7},
                                                               {K::Volume, 15},
                                                               {K::ElectrochromicFilm, 1},
                                                               {K::DisplayMode, {}},
                                                               {K::NativeDisplaySize, {}}}}});
  renderer->push(ar_driver_utils::FusionEvent{fe::GlassSetting{gs::Brightness{5}}});
  renderer->push(ar_driver_utils::FusionEvent{fe::GlassSetting{gs::ElectrochromicFilm{1}}});
  renderer->push(ar_driver_utils::FusionEvent{
      fe::GlassSetting{gs::DisplayMode{ar_driver_utils::DisplayMode::HalfSBS}}});
  auto* settings = screen.find("osdSettings");
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(DocumentWindow::until([&] { return settings->isVisible(); }));
  auto* brightness = screen.find("osdSlider_0");
  ASSERT_TRUE(DocumentWindow::until([&] {
    brightness = screen.find("osdSlider_0");
    return brightness != nullptr;
  }));
  EXPECT_EQ(brightness->property("value").toDouble(), 5.0);
  EXPECT_TRUE(screen.save("glasses_osd_settings"));
}

}  // namespace
}  // namespace app::features::glasses
