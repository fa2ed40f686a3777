#pragma once
// The theater's state: the cinema template (compiled once per process and shared by every
// theater while loads succeed), the failure text, and the lighting for the brightness.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QUrl>

#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/theater_lighting.h"

namespace app::features::vr_video {

/// The process's cinema template; a failed load leaves it empty, so that the next theater
/// tries again.
class TheaterTemplateCache {
 public:
  static TheaterTemplateCache& instance();
  /// The template of `url` made by `engine`, loaded on first use; null with `error` set when
  /// it does not load.
  QQmlComponent* get(QQmlEngine& engine, const QUrl& url, QString& error);
  int loads() const { return loads_; }
  void clear();

 private:
  QPointer<QQmlComponent> component_;
  QUrl url_;
  int loads_ = 0;
};

class VrTheaterState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(
      app::features::vr_video::Vr360PlayerController* controller MEMBER controller_ NOTIFY changed)
  Q_PROPERTY(double brightness READ brightness WRITE setBrightness NOTIFY changed)
  Q_PROPERTY(QUrl templateUrl MEMBER templateUrl_ NOTIFY changed)
  Q_PROPERTY(QQmlComponent* cinema READ cinema NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(double glow READ glow NOTIFY changed)
  Q_PROPERTY(double ceiling READ ceiling NOTIFY changed)
  Q_PROPERTY(double directional READ directional NOTIFY changed)
  Q_PROPERTY(double ambient READ ambient NOTIFY changed)

 public:
  /// A light's brightness in Qt Quick 3D per unit of the lighting's intensity.
  static constexpr double kLightScale = 0.05;

  explicit VrTheaterState(QObject* parent = nullptr);

  double brightness() const { return brightness_; }
  void setBrightness(double brightness);
  QQmlComponent* cinema() const { return cinema_; }
  QString error() const { return error_; }
  bool ready() const { return cinema_ != nullptr && error_.isEmpty(); }
  const TheaterLighting& lighting() const { return lighting_; }
  // The lights' Qt Quick 3D brightness: intensity times exposure (see theater_lighting.h).
  double glow() const { return lighting_.glow * lighting_.exposure * kLightScale; }
  double ceiling() const { return lighting_.ceiling * lighting_.exposure * kLightScale; }
  double directional() const { return lighting_.directional * lighting_.exposure * 0.25; }
  double ambient() const { return lighting_.environmentIntensity * lighting_.exposure * 0.05; }

  /// Loads the cinema (from the cache) and recentres the controller; a failure sets `error`.
  Q_INVOKABLE void start();
  /// Loads the cinema into the process's cache ahead of a theater (the lobby does it once its
  /// screen is open); true when it is there.
  Q_INVOKABLE bool preload();

 Q_SIGNALS:
  void changed();

 private:
  QPointer<Vr360PlayerController> controller_;
  double brightness_ = 0.5;
  TheaterLighting lighting_ = theater_lighting(0.5);
  QUrl templateUrl_{QStringLiteral("qrc:/OrvelXr/features/vr_video/CinemaRoom.qml")};
  QPointer<QQmlComponent> cinema_;
  QString error_;
};

}  // namespace app::features::vr_video
