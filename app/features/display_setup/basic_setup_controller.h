#pragma once
// The basic display setup: one of ten fixed layouts started with fresh virtual displays of one
// size; while the AR space runs, the curvature and gap of the layout change live. A progress
// dialog with Disconnect stands over the screen while the renderer starts.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

#include "app/core/dialogs/dialog_route.h"

namespace app::features::display_setup {

class BasicSetupController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QVariant device READ device WRITE setDevice NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(bool native3DofSupported READ native3DofSupported NOTIFY changed)
  Q_PROPERTY(bool useNative3Dof READ useNative3Dof WRITE setUseNative3Dof NOTIFY changed)
  Q_PROPERTY(bool basicModeOnly READ basicModeOnly WRITE setBasicModeOnly NOTIFY changed)
  Q_PROPERTY(double curvature READ curvature NOTIFY changed)
  Q_PROPERTY(double gap READ gap NOTIFY changed)
  Q_PROPERTY(bool singleMonitor READ singleMonitor NOTIFY changed)
  Q_PROPERTY(QVariantList layouts READ layouts CONSTANT)
  Q_PROPERTY(int displayWidth READ displayWidth NOTIFY changed)
  Q_PROPERTY(int displayHeight READ displayHeight NOTIFY changed)

 public:
  explicit BasicSetupController(QObject* parent = nullptr);
  ~BasicSetupController() override;

  QVariant device() const { return device_; }
  void setDevice(const QVariant& device);
  bool connected() const;
  bool native3DofSupported() const { return native3DofSupported_; }
  bool useNative3Dof() const;
  void setUseNative3Dof(bool on);
  /// The stored "Basic Mode Only" switch, read at every call.
  bool basicModeOnly() const;
  void setBasicModeOnly(bool on);
  double curvature() const { return curvature_; }
  double gap() const { return gap_; }
  bool singleMonitor() const;
  /// The ten layouts in their order: label, rows, columns, ultrawide.
  QVariantList layouts() const;
  int displayWidth() const { return static_cast<int>(size_.first); }
  int displayHeight() const { return static_cast<int>(size_.second); }

  /// Starts the layout at `index` with displays of the chosen size.
  Q_INVOKABLE void launchLayout(int index);
  /// The resolution picker's choice, an index into the offered sizes.
  Q_INVOKABLE void setResolution(int index);
  Q_INVOKABLE void setCurvature(double value);
  Q_INVOKABLE void setGap(double value);
  /// Stops the renderer and removes every virtual display.
  Q_INVOKABLE void disconnectRiRidid();

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void changed();

 private:
  void onStartingChanged();
  std::uint16_t productId() const;

  QVariant device_;
  std::pair<std::uint32_t, std::uint32_t> size_{1920, 1080};
  bool native3DofSupported_ = false;
  mutable std::optional<bool> useNative3Dof_;
  double curvature_ = 0.0;
  double gap_ = 0.1;
  std::optional<core::dialogs::DialogController> progress_;
};

}  // namespace app::features::display_setup
