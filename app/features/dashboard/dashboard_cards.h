#pragma once
// Which entries the dashboard offers for a device: the card set depends on the kind of device
// (real glasses or one of the pseudo devices) and on what the platform supports.

#include <QString>

#include "shared/ar_driver_utils/ar_device_type.h"

namespace app::features::dashboard {

enum class DeviceKind { Glasses, Virtual, OpenXR, Remote };

DeviceKind device_kind(const ar_driver_utils::ArDeviceType& type);

struct DashboardEntries {
  /// "Advanced Setup" and "Game Mode" side by side; else "Advanced Setup" alone.
  bool gameMode = false;
  bool glassesSettings = false;
  bool vrVideo = false;
  bool webXR = false;
  bool operator==(const DashboardEntries&) const = default;
};

DashboardEntries dashboard_entries(DeviceKind kind, bool supportsVrVideo, bool supportsWebXR);

/// The device's name, or "AR Glasses" for a device without one.
QString device_title(const QString& name);

}  // namespace app::features::dashboard
