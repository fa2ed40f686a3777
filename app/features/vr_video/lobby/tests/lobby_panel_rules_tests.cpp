#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/features/vr_video/lobby/lobby_panel_rules.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::vr_video::lobby {
namespace {

TEST(LobbyPanelRules, folder_label_is_what_follows_the_last_slash_or_backslash) {
  const std::pair<QString, QString> cases[] = {
      {"/media/videos/Trips", "Trips"},
      {"D:\\Videos\\Alps", "Alps"},
      {"/mnt/share\\old/Lake", "Lake"},
      {"/mnt/share/old\\Lake", "Lake"},
      {"/media/videos/Trips/", "Trips"},
      {"Trips", "Trips"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& [path, label] : cases)
    EXPECT_EQ(folder_label(path), label) << path.toStdString();
}

TEST(LobbyPanelRules, count_line_and_grid_columns) {
  EXPECT_EQ(count_line(0, ""), "0 videos");
  EXPECT_EQ(count_line(1, ""), "1 video");
  EXPECT_EQ(count_line(12, ""), "12 videos");
  EXPECT_EQ(count_line(1, "Living Room"), "Living Room");
  const std::pair<double, int> columns[] = {{0, 1},   {-5, 1},   {244, 1}, {244.5, 2},
                                            {644, 3}, {1000, 5}, {230, 1}};
  for (const auto& [width, count] : columns) EXPECT_EQ(grid_columns(width), count) << width;
  EXPECT_FALSE(shows_progress(0.02));
  EXPECT_TRUE(shows_progress(0.0201));
}

TEST(LobbyPanelRules, thumbnail_takes_an_existing_file_then_the_address) {
  test_support::TempFolder folder;
  folder.write("thumb.jpg", "jpeg");
  const QString file = QString::fromStdString((folder / "thumb.jpg").string());
  const QString gone = QString::fromStdString((folder / "gone.jpg").string());
  EXPECT_EQ(thumbnail_source(file, "https://cdn.example/t.jpg"), QUrl::fromLocalFile(file));
  EXPECT_EQ(thumbnail_source(gone, "https://cdn.example/t.jpg"), QUrl("https://cdn.example/t.jpg"));
  EXPECT_EQ(thumbnail_source(gone, ""), QUrl());
  // A folder where the picture was is no picture either.
  EXPECT_EQ(thumbnail_source(QString::fromStdString(folder.path().string()), ""), QUrl());
  // Gone since the last look: checked again each time.
  QFile::remove(file);
  EXPECT_EQ(thumbnail_source(file, ""), QUrl());
}

TEST(LobbyPanelRules, calibration_texts_and_action_by_state) {
  struct Case {
    CalibrationState state;
    const char* description;
    const char* badge;
    const char* button;
    CalibrationAction action;
  };
  const Case cases[] = {
      {{false, false, false, 0},
       "Connect AR glasses to calibrate IMU",
       "Uncalibrated",
       "Calibrate IMU",
       CalibrationAction::start},
      {{false, true, false, 0},
       "Connect AR glasses to calibrate IMU",
       "Calibrated",
       "Reset Calibration",
       CalibrationAction::reset},
      {{true, true, true, 0.5},
       "Glasses IMU is calibrated",
       "Calibrated",
       "Stop Calibration",
       CalibrationAction::stop},
      {{true, false, true, 0},
       "Keep glasses still while calibrating...",
       "0%",
       "Stop Calibration",
       CalibrationAction::stop},
      {{true, false, true, 0.125},
       "Keep glasses still while calibrating...",
       "13%",
       "Stop Calibration",
       CalibrationAction::stop},
      {{true, false, true, 0.994},
       "Keep glasses still while calibrating...",
       "99%",
       "Stop Calibration",
       CalibrationAction::stop},
      {{true, false, false, 0.7},
       "Calibrate glasses IMU to reduce drift",
       "Uncalibrated",
       "Calibrate IMU",
       CalibrationAction::start},
      // The virtual device: connected, never drifting, nothing to calibrate.
      {{true, true, false, 0, false},
       "The virtual device has no IMU to calibrate",
       "Calibrated",
       "Reset Calibration",
       CalibrationAction::reset},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calibration_description(c.state), c.description) << c.badge;
    EXPECT_EQ(calibration_badge(c.state), c.badge) << c.description;
    EXPECT_EQ(calibration_button_label(c.state), c.button) << c.badge;
    EXPECT_EQ(calibration_action(c.state), c.action) << c.badge;
  }
}

TEST(LobbyPanelRules, value_texts_round_halves_away_from_zero) {
  const std::pair<double, QString> fovs[] = {{82, "82°"},   {82.5, "83°"}, {120, "120°"},
                                             {49.4, "49°"}, {-0.4, "0°"},  {-2.5, "-3°"}};
  for (const auto& [fov, text] : fovs) EXPECT_EQ(fov_text(fov), text) << fov;
  const std::pair<double, QString> distances[] = {
      {1, "1.00x"}, {1.1, "1.10x"}, {0.7, "0.70x"}, {1.8, "1.80x"}, {1.234, "1.23x"}};
  for (const auto& [distance, text] : distances) EXPECT_EQ(distance_text(distance), text);
}

}  // namespace
}  // namespace app::features::vr_video::lobby
