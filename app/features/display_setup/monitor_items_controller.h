#pragma once
// The monitor list of the advanced setup: each monitor's switch, capture resolution and frame
// rate go to the published list and to the running AR space at once; a monitor can be cloned
// into a new virtual display or removed.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include "shared/common_kox/data/rendering_window.h"

namespace app::features::display_setup {

class MonitorItemsController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList monitors READ monitors NOTIFY monitorsChanged)
  Q_PROPERTY(QStringList resolutionLabels READ resolutionLabels CONSTANT)
  Q_PROPERTY(QStringList fpsLabels READ fpsLabels CONSTANT)

 public:
  explicit MonitorItemsController(QObject* parent = nullptr);

  QVariantList monitors() const;
  QStringList resolutionLabels() const;
  QStringList fpsLabels() const;

  Q_INVOKABLE void toggleEnabled(qint64 id, bool enabled);
  Q_INVOKABLE void setResolution(qint64 id, int index);
  Q_INVOKABLE void setFps(qint64 id, int index);
  Q_INVOKABLE void copyMonitor(qint64 id);
  Q_INVOKABLE void removeMonitor(qint64 id);

  /// Replaces the given properties of the monitor, publishes it and activates or deactivates
  /// its screen in the AR space.
  void updateProperty(qint64 id, std::optional<bool> enabled,
                      std::optional<common_kox::data::Fps> fps,
                      std::optional<common_kox::data::Resolution> resolution);

 Q_SIGNALS:
  void monitorsChanged();
};

}  // namespace app::features::display_setup
