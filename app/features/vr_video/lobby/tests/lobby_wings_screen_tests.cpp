#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QVariantMap>

#include "app/testing/offscreen_window.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video::lobby {
namespace {

// The three wings side by side as the flat lobby shows them, with the glasses chip the lobby
// builds.
constexpr auto kWings = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
ApplicationWindow {
    width: 1280; height: 720; visible: true
    color: "#05070c"
    Component {
        id: chip
        Rectangle {
            width: 132; height: 24; radius: 12
            color: Qt.rgba(0.18, 0.62, 0.36, 0.25)
            Text { anchors.centerIn: parent; text: "Glasses tracking"; color: "#8ff0b4"; font.pixelSize: 11 }
        }
    }
    Row {
        x: 20; y: 20
        spacing: 20
        VrLobbyNavWing {
            objectName: "nav"
            width: 240; height: 680
            statusChip: chip
            showRecenter: true
        }
        VrLobbyGridWing {
            objectName: "grid"
            width: 680; height: 680
            heading: "All VR Videos"
        }
        VrLobbyDetailWing {
            objectName: "detail"
            width: 280; height: 680
        }
    }
}
)";

// The video wall showing the settings panel, as the lobby does while its settings are open.
constexpr auto kSettings = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr
ApplicationWindow {
    id: window
    width: 720; height: 820; visible: true
    color: "#05070c"
    property bool spatial: true
    property bool connected: true
    property bool calibrated: false
    VrLobbyGridWing {
        x: 20; y: 20
        width: 680; height: 780
        heading: "Settings"
        headerSubtitle: "Head tracking and view"
        showSearch: false
        settingsPanel: VrLobbySettingsPanel {
            objectName: "settings"
            spatialMode: window.spatial
            glassesConnected: window.connected
            calibrated: window.calibrated
            calibrating: !window.calibrated
            calibrationProgress: 0.42
            fov: 120
            distance: 1
            invertPitch: true
        }
    }
}
)";

QString write_thumbnail(const test_support::TempFolder& folder, const char* name, QColor a,
                        QColor b) {
  QImage image(320, 180, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 320, 180);
  gradient.setColorAt(0, a);
  gradient.setColorAt(1, b);
  painter.fillRect(image.rect(), gradient);
  painter.setPen(QColor(255, 255, 255, 200));
  painter.drawEllipse(QPoint(160, 90), 40, 40);
  painter.end();
  const QString path = QString::fromStdString((folder / name).string());
  image.save(path);
  return path;
}

QVariantMap entry(const QString& id, const QString& title, const QString& subtitle,
                  const QString& thumbnail, int stereo, int coverage, const QString& duration,
                  double progress) {
  return {{"id", id},
          {"title", title},
          {"subtitle", subtitle},
          {"thumbnailPath", thumbnail},
          {"thumbnailUrl", ""},
          {"stereo", stereo},
          {"coverage", coverage},
          {"formattedDuration", duration},
          {"formattedSize", "1.4 GB"},
          {"watchProgress", progress}};
}

class LobbyWingsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = app::testing::load_offscreen_window(engine_, kWings);
    ASSERT_NE(window_, nullptr);
    nav_ = app::testing::find_item(window_, "nav");
    grid_ = app::testing::find_item(window_, "grid");
    detail_ = app::testing::find_item(window_, "detail");
    ASSERT_TRUE(nav_ && grid_ && detail_);
  }

  void save(const char* name) {
    app::testing::settle();
    const QImage picture = window_->grabWindow();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(app::testing::screenshot_folder() + QLatin1Char('/') + name));
  }

  QQmlApplicationEngine engine_;
  QQuickWindow* window_ = nullptr;
  QQuickItem* nav_ = nullptr;
  QQuickItem* grid_ = nullptr;
  QQuickItem* detail_ = nullptr;
};

TEST_F(LobbyWingsScreen, wings_with_sample_entries) {
  test_support::TempFolder folder;
  const QString alps = write_thumbnail(folder, "alps.png", "#3b6fb5", "#0c1f3a");
  const QString beach = write_thumbnail(folder, "beach.png", "#e0a35a", "#5a2a12");
  const QVariantList entries = {
      entry("/v/alps.mp4", "Alps flight over the glacier", "Trips", alps, 0, 0, "12:04", 0.4),
      entry("/v/beach.mp4", "Beach walk", "Trips", beach, 2, 1, "1:02:03", 0.02),
      entry("/v/lecture.mp4", "Lecture", "Talks", "/gone/thumb.png", 0, 2, "", 0),
      entry("/v/city.mp4", "City at night", "Trips", "", 1, 0, "03:10", 0.9),
      entry("/v/forest.mp4", "Forest", "Nature", "", 2, 0, "", 0)};
  nav_->setProperty("folders", QStringList{"/media/videos/Trips", "/media/videos/Talks"});
  nav_->setProperty("filter", "folder");
  nav_->setProperty("selectedFolder", "/media/videos/Trips");
  grid_->setProperty("entries", entries);
  grid_->setProperty("selectedId", "/v/beach.mp4");
  detail_->setProperty("entry", entries[1]);
  detail_->setProperty("selectedStereo", 2);
  detail_->setProperty("selectedCoverage", 1);
  save("vr_lobby_wings.png");
  EXPECT_EQ(app::testing::find_item(window_, "countLine")->property("text").toString(), "5 videos");
}

TEST_F(LobbyWingsScreen, wings_without_entries) {
  nav_->setProperty("isScanning", true);
  nav_->setProperty("isFullScreen", true);
  nav_->setProperty("showRecenter", false);
  save("vr_lobby_wings_empty.png");
  EXPECT_TRUE(app::testing::find_item(window_, "emptyNotice")->isVisible());
  EXPECT_TRUE(app::testing::find_item(window_, "noSelectionNotice")->isVisible());
}

TEST(LobbySettingsScreen, settings_panel_in_the_spatial_and_the_flat_lobby) {
  QQmlApplicationEngine engine;
  QQuickWindow* window = app::testing::load_offscreen_window(engine, kSettings);
  ASSERT_NE(window, nullptr);
  const auto save = [&](const char* name) {
    app::testing::settle();
    EXPECT_TRUE(
        window->grabWindow().save(app::testing::screenshot_folder() + QLatin1Char('/') + name));
  };
  QQuickItem* panel = app::testing::find_item(window, "settings");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(app::testing::find_item(panel, "calibrationBadge")->property("label").toString(),
            "42%");
  save("vr_lobby_settings_spatial.png");

  window->setProperty("spatial", false);
  window->setProperty("connected", false);
  window->setProperty("calibrated", true);
  EXPECT_FALSE(app::testing::find_item(panel, "spatialCard")->isVisible());
  EXPECT_FALSE(app::testing::find_item(panel, "calibrationButton")->isEnabled());
  save("vr_lobby_settings_flat.png");
}

}  // namespace
}  // namespace app::features::vr_video::lobby
