#include "app/features/settings/renderer_settings_controllers.h"

#include "app/core/locator.h"
#include "app/services/gpu_backend.h"
#include "app/services/storage_service.h"

namespace app::features::settings {
namespace {

using services::Dx12CompilerPreference;
using services::GpuBackendPreference;

services::StorageService& located_storage() {
  return core::Locator::instance().get<services::StorageService>();
}

}  // namespace

GpuSettingsController::GpuSettingsController(QObject* parent)
    : GpuSettingsController(located_storage(), parent) {}

GpuSettingsController::GpuSettingsController(services::StorageService& storage, QObject* parent)
    : QObject(parent), storage_(storage) {}

QString GpuSettingsController::backend() const {
  return services::storage_name(storage_.gpuBackendPreference());
}

QString GpuSettingsController::compiler() const {
  return services::storage_name(storage_.dx12CompilerPreference());
}

bool GpuSettingsController::lowPowerGpu() const { return storage_.useLowPowerGpu(); }

void GpuSettingsController::setLowPowerGpu(bool on) {
  storage_.setUseLowPowerGpu(on);
  Q_EMIT changed();
}

double GpuSettingsController::compilerGroupOpacity() const {
  return storage_.gpuBackendPreference() == GpuBackendPreference::vulkan ? 0.55 : 1.0;
}

void GpuSettingsController::setGpuBackend(const QString& name) {
  for (const auto value :
       {GpuBackendPreference::auto_, GpuBackendPreference::vulkan, GpuBackendPreference::dx12}) {
    if (services::storage_name(value) == name) {
      storage_.setGpuBackendPreference(value);
      Q_EMIT changed();
      return;
    }
  }
}

void GpuSettingsController::setDx12Compiler(const QString& name) {
  for (const auto value : {Dx12CompilerPreference::fxc, Dx12CompilerPreference::dxc}) {
    if (services::storage_name(value) == name) {
      storage_.setDx12CompilerPreference(value);
      Q_EMIT changed();
      return;
    }
  }
}

HandGestureSettingsController::HandGestureSettingsController(QObject* parent)
    : HandGestureSettingsController(located_storage(), parent) {}

HandGestureSettingsController::HandGestureSettingsController(services::StorageService& storage,
                                                             QObject* parent)
    : QObject(parent), storage_(storage) {}

bool HandGestureSettingsController::handTracking() const { return storage_.useHandTracking(); }

void HandGestureSettingsController::enableHandTracking(bool on) {
  storage_.setUseHandTracking(on);
  Q_EMIT changed();
}

}  // namespace app::features::settings
