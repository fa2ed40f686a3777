#pragma once
// The app mover as the hot keys and other screens reach it: brings the UI window to the display
// the user means, opens the mover's dialog, or moves every open window onto the focused display.
// The app mover feature registers the one implementation in the locator at start-up.

#include <QPointF>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

#include "app/core/locator.h"

namespace app::services::app_mover {

/// A display as the screen-information facility reports it.
struct Display {
  std::optional<QString> name;
  double width = 0.0;
  double height = 0.0;
  /// The work area's top-left; none when the facility does not know it.
  std::optional<QPointF> visiblePosition;
  bool operator==(const Display&) const = default;
};

class AppMover {
 public:
  virtual ~AppMover() = default;
  /// Opens the dialog inside the UI window with the display under the cursor chosen.
  virtual void showAppMoverManually() = 0;
  virtual QCoro::Task<void> showAppMoverAtCursor() = 0;
  /// Brings the UI window to `targetDisplay`, or without one to the display the user means.
  virtual QCoro::Task<void> bringOrvelXrToFocusedDisplay(
      std::optional<Display> targetDisplay = {}) = 0;
  virtual QCoro::Task<void> moveAllAppsToFocusedDisplay() = 0;
};

/// The app mover registered in the locator (null before start-up registered it).
inline AppMover* registered() { return core::Locator::instance().find<AppMover>(); }

}  // namespace app::services::app_mover
