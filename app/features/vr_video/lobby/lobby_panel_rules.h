#pragma once
// What the lobby's wings and settings panel show for the values they are given: labels, counts,
// the grid's columns, the thumbnail's source and the calibration card's texts. QML only lays
// them out.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>

namespace app::features::vr_video::lobby {

/// A folder's name: what follows its last "/" or "\\", whichever is later (trailing ones ignored).
QString folder_label(const QString& path);
/// `subtitle` when given, else "1 video" or "N videos".
QString count_line(int count, const QString& subtitle);
/// The wall's columns: the width over a tile of at most 230 plus 14 of spacing, rounded up.
int grid_columns(double width);
/// A card's progress bar shows only above 0.02.
bool shows_progress(double watchProgress);
/// The local thumbnail while a file is there, else the address, else empty (the fallback).
QUrl thumbnail_source(const QString& path, const QString& url);
/// Nearest whole number, halves away from zero, as text ("-3", "13").
QString rounded_text(double value);

struct CalibrationState {
  bool connected = false;
  bool calibrated = false;
  bool calibrating = false;
  double progress = 0;
  /// False for a device without an IMU (the virtual device): it is connected and never drifts.
  bool hasImu = true;
};

enum class CalibrationAction { start, stop, reset };

QString calibration_description(const CalibrationState& state);
/// "Calibrated", "N%" while calibrating, else "Uncalibrated" (connected or not).
QString calibration_badge(const CalibrationState& state);
CalibrationAction calibration_action(const CalibrationState& state);
QString calibration_button_label(const CalibrationState& state);
/// "82°" from the field of view in degrees.
QString fov_text(double fov);
/// "1.10x" from the panel distance factor.
QString distance_text(double distance);

/// The rules above for QML.
class VrLobbyPanelRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // The lobby's colours: the accent red of selections and the main buttons, and the badges'.
  Q_PROPERTY(QColor accent READ accent CONSTANT)
  Q_PROPERTY(QColor stereoBadge READ stereoBadge CONSTANT)
  Q_PROPERTY(QColor okBadge READ okBadge CONSTANT)
  Q_PROPERTY(QColor waitBadge READ waitBadge CONSTANT)

 public:
  static constexpr double kFovMin = 50, kFovMax = 115, kFovReset = 82;
  static constexpr double kDistanceMin = 0.7, kDistanceMax = 1.8, kDistanceReset = 1.1;

  using QObject::QObject;

  static QColor accent() { return QColor::fromRgba(0xFFE53950); }
  static QColor stereoBadge() { return QColor::fromRgba(0xE63D6BFF); }
  static QColor okBadge() { return QColor::fromRgba(0xFF2E9E5B); }
  static QColor waitBadge() { return QColor::fromRgba(0xFFE0912A); }

  Q_INVOKABLE QString folderLabel(const QString& path) const { return folder_label(path); }
  Q_INVOKABLE QString countLine(int count, const QString& subtitle) const {
    return count_line(count, subtitle);
  }
  Q_INVOKABLE int gridColumns(double width) const { return grid_columns(width); }
  Q_INVOKABLE bool showsProgress(double watchProgress) const {
    return shows_progress(watchProgress);
  }
  Q_INVOKABLE QUrl thumbnailSource(const QString& path, const QString& url) const {
    return thumbnail_source(path, url);
  }

  Q_INVOKABLE QString calibrationDescription(bool connected, bool calibrated, bool calibrating,
                                             bool hasImu = true) const;
  Q_INVOKABLE QString calibrationBadge(bool calibrated, bool calibrating, double progress) const;
  /// "start", "stop" or "reset".
  Q_INVOKABLE QString calibrationAction(bool calibrated, bool calibrating) const;
  Q_INVOKABLE QString calibrationButtonLabel(bool calibrated, bool calibrating) const;
  Q_INVOKABLE QString fovText(double fov) const { return fov_text(fov); }
  Q_INVOKABLE QString distanceText(double distance) const { return distance_text(distance); }

  Q_INVOKABLE double fovMin() const { return kFovMin; }
  Q_INVOKABLE double fovMax() const { return kFovMax; }
  Q_INVOKABLE double fovReset() const { return kFovReset; }
  Q_INVOKABLE double distanceMin() const { return kDistanceMin; }
  Q_INVOKABLE double distanceMax() const { return kDistanceMax; }
  Q_INVOKABLE double distanceReset() const { return kDistanceReset; }
};

}  // namespace app::features::vr_video::lobby
