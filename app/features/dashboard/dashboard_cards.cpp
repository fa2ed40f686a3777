#include "app/features/dashboard/dashboard_cards.h"

namespace app::features::dashboard {

DeviceKind device_kind(const ar_driver_utils::ArDeviceType& type) {
  namespace d = ar_driver_utils::ar_device;
  if (type.is<d::Virtual>()) return DeviceKind::Virtual;
  if (type.is<d::OpenXR>()) return DeviceKind::OpenXR;
  if (type.is<d::Remote>()) return DeviceKind::Remote;
  return DeviceKind::Glasses;
}

DashboardEntries dashboard_entries(DeviceKind kind, bool supportsVrVideo, bool supportsWebXR) {
  DashboardEntries entries;
  entries.gameMode = kind == DeviceKind::Glasses || kind == DeviceKind::Remote;
  entries.glassesSettings = kind == DeviceKind::Glasses;
  entries.vrVideo = supportsVrVideo;
  entries.webXR = supportsWebXR && kind != DeviceKind::OpenXR;
  return entries;
}

QString device_title(const QString& name) {
  return name.isEmpty() ? QStringLiteral("AR Glasses") : name;
}

}  // namespace app::features::dashboard
