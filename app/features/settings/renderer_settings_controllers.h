#pragma once
// The two pages that only store renderer preferences: the GPU page (backend, DX12 shader
// compiler, low-power GPU) and the hand-gesture page (hand tracking). The renderer reads them
// when it is started next.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace app::services {
class StorageService;
}

namespace app::features::settings {

class GpuSettingsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  /// "auto", "vulkan" or "dx12".
  Q_PROPERTY(QString backend READ backend NOTIFY changed)
  /// "fxc" or "dxc".
  Q_PROPERTY(QString compiler READ compiler NOTIFY changed)
  Q_PROPERTY(bool lowPowerGpu READ lowPowerGpu WRITE setLowPowerGpu NOTIFY changed)
  /// The compiler group is dimmed (but still selectable) while Vulkan is chosen.
  Q_PROPERTY(double compilerGroupOpacity READ compilerGroupOpacity NOTIFY changed)
  /// Direct3D 12 and its compilers exist on Windows only: elsewhere their rows are shown but
  /// cannot be chosen, and the renderer runs on Vulkan.
  Q_PROPERTY(bool dx12Available READ dx12Available CONSTANT)

 public:
  static constexpr bool dx12Available() { return false; }
  explicit GpuSettingsController(QObject* parent = nullptr);
  explicit GpuSettingsController(services::StorageService& storage, QObject* parent = nullptr);

  QString backend() const;
  QString compiler() const;
  bool lowPowerGpu() const;
  void setLowPowerGpu(bool on);
  double compilerGroupOpacity() const;

  /// Stores the named value; an unknown name stores nothing.
  Q_INVOKABLE void setGpuBackend(const QString& name);
  Q_INVOKABLE void setDx12Compiler(const QString& name);

 Q_SIGNALS:
  void changed();

 private:
  services::StorageService& storage_;
};

class HandGestureSettingsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool handTracking READ handTracking WRITE enableHandTracking NOTIFY changed)

 public:
  explicit HandGestureSettingsController(QObject* parent = nullptr);
  explicit HandGestureSettingsController(services::StorageService& storage,
                                         QObject* parent = nullptr);

  bool handTracking() const;
  /// Stores the switch; no permission is asked and the renderer is not told.
  void enableHandTracking(bool on);

 Q_SIGNALS:
  void changed();

 private:
  services::StorageService& storage_;
};

}  // namespace app::features::settings
