#pragma once
// The head-orientation filter choice: one of four filters with their parameters, loaded from the
// stored choice (clamped into each slider's range), and on Apply stored for later starts and sent
// to a running renderer. The parameters of every kind are kept side by side while the screen is
// open, so switching kinds loses nothing.

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>
#include <tl/expected.hpp>

#include "app/core/error.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/ipc_messages/server_message.h"

namespace app::features::glasses {

/// What the filter choice reaches of the services; `fromLocator` takes the app's.
struct ImuFilterLinks {
  std::function<QCoro::Task<std::optional<ar_driver_utils::ImuFilterType>>()> load;
  std::function<QCoro::Task<core::Result<void>>(ar_driver_utils::ImuFilterType)> store;
  std::function<QCoro::Task<void>(ipc_messages::ServerMessage)> send;

  static ImuFilterLinks fromLocator();
};

class ImuFilterController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(int selectedKind READ selectedKind WRITE select NOTIFY valuesChanged)
  Q_PROPERTY(double beta MEMBER beta_ NOTIFY valuesChanged)
  Q_PROPERTY(double kp MEMBER kp_ NOTIFY valuesChanged)
  Q_PROPERTY(double ki MEMBER ki_ NOTIFY valuesChanged)
  Q_PROPERTY(double gain MEMBER gain_ NOTIFY valuesChanged)
  Q_PROPERTY(double gyroRange MEMBER gyro_range_ NOTIFY valuesChanged)
  Q_PROPERTY(double accelRejection MEMBER accel_rejection_ NOTIFY valuesChanged)
  Q_PROPERTY(double magRejection MEMBER mag_rejection_ NOTIFY valuesChanged)

 public:
  /// The kinds in index order.
  enum Kind { Plain = 0, Madgwick = 1, Mahony = 2, FusionAhrs = 3 };
  Q_ENUM(Kind)

  /// For QML: the app's services, looked up once the object is complete.
  explicit ImuFilterController(QObject* parent = nullptr);
  explicit ImuFilterController(ImuFilterLinks links, QObject* parent = nullptr);

  bool loading() const { return loading_; }
  int selectedKind() const { return kind_; }
  void select(int kind);

  /// Puts the parameters of `kind` back to their defaults; nothing is stored or sent.
  Q_INVOKABLE void resetValuesForKind(int kind);
  /// The filter of the selected kind with its parameters.
  ar_driver_utils::ImuFilterType currentFilter() const;
  /// Stores and sends the current filter, then shows the outcome; it runs to its end even when
  /// the screen (and this object) is gone by then.
  Q_INVOKABLE void apply();
  /// The same, awaitable.
  QCoro::Task<void> applied();

  /// Reads the stored choice; called once when the controller is made.
  QCoro::Task<void> loadSaved();

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void loadingChanged();
  void valuesChanged();

 private:
  void adopt(const ar_driver_utils::ImuFilterType& filter);

  ImuFilterLinks links_;
  bool loading_ = true;
  int kind_ = FusionAhrs;
  double beta_ = 0.025;
  double kp_ = 0.5;
  double ki_ = 0.0;
  double gain_ = 0.5;
  double gyro_range_ = 0.0;
  double accel_rejection_ = 10.0;
  double mag_rejection_ = 20.0;
};

}  // namespace app::features::glasses
