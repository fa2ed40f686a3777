#include "app/features/vr_video/lobby/lobby_panel_rules.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace app::features::vr_video::lobby {

namespace {

bool is_separator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

}  // namespace

QString folder_label(const QString& path) {
  qsizetype end = path.size();
  while (end > 1 && is_separator(path[end - 1])) --end;
  qsizetype start = end;
  while (start > 0 && !is_separator(path[start - 1])) --start;
  // The root itself ("/") keeps its one separator as its name.
  if (start == end) return path.left(end);
  return path.mid(start, end - start);
}

QString count_line(int count, const QString& subtitle) {
  if (!subtitle.isEmpty()) return subtitle;
  return QString::number(count) +
         (count == 1 ? QStringLiteral(" video") : QStringLiteral(" videos"));
}

int grid_columns(double width) {
  if (!(width > 0)) return 1;
  return std::max(1, static_cast<int>(std::ceil(width / 244.0)));
}

bool shows_progress(double watchProgress) { return watchProgress > 0.02; }

QUrl thumbnail_source(const QString& path, const QString& url) {
  if (!path.isEmpty() && QFileInfo(path).isFile()) return QUrl::fromLocalFile(path);
  if (!url.isEmpty()) return QUrl(url);
  return {};
}

QString rounded_text(double value) {
  // std::round takes halves away from zero; -0 is written as 0.
  const double rounded = std::round(value);
  return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

QString calibration_description(const CalibrationState& state) {
  if (!state.hasImu) return QStringLiteral("The virtual device has no IMU to calibrate");
  if (!state.connected) return QStringLiteral("Connect AR glasses to calibrate IMU");
  if (state.calibrated) return QStringLiteral("Glasses IMU is calibrated");
  if (state.calibrating) return QStringLiteral("Keep glasses still while calibrating...");
  return QStringLiteral("Calibrate glasses IMU to reduce drift");
}

QString calibration_badge(const CalibrationState& state) {
  if (state.calibrated) return QStringLiteral("Calibrated");
  if (state.calibrating) {
    const double percent = std::isfinite(state.progress) ? state.progress * 100 : 0;
    return rounded_text(percent) + QLatin1Char('%');
  }
  return QStringLiteral("Uncalibrated");
}

CalibrationAction calibration_action(const CalibrationState& state) {
  if (state.calibrating) return CalibrationAction::stop;
  if (state.calibrated) return CalibrationAction::reset;
  return CalibrationAction::start;
}

QString calibration_button_label(const CalibrationState& state) {
  switch (calibration_action(state)) {
    case CalibrationAction::stop:
      return QStringLiteral("Stop Calibration");
    case CalibrationAction::reset:
      return QStringLiteral("Reset Calibration");
    case CalibrationAction::start:
      break;
  }
  return QStringLiteral("Calibrate IMU");
}

QString fov_text(double fov) { return rounded_text(fov) + QChar(0x00B0); }

QString distance_text(double distance) {
  return QString::number(distance, 'f', 2) + QLatin1Char('x');
}

QString VrLobbyPanelRules::calibrationDescription(bool connected, bool calibrated, bool calibrating,
                                                  bool hasImu) const {
  return calibration_description({connected, calibrated, calibrating, 0, hasImu});
}

QString VrLobbyPanelRules::calibrationBadge(bool calibrated, bool calibrating,
                                            double progress) const {
  return calibration_badge({true, calibrated, calibrating, progress});
}

QString VrLobbyPanelRules::calibrationAction(bool calibrated, bool calibrating) const {
  switch (calibration_action({true, calibrated, calibrating, 0})) {
    case CalibrationAction::stop:
      return QStringLiteral("stop");
    case CalibrationAction::reset:
      return QStringLiteral("reset");
    case CalibrationAction::start:
      break;
  }
  return QStringLiteral("start");
}

QString VrLobbyPanelRules::calibrationButtonLabel(bool calibrated, bool calibrating) const {
  return calibration_button_label({true, calibrated, calibrating, 0});
}

}  // namespace app::features::vr_video::lobby
