#pragma once
// The app mover: decides which display the user means (the one under the cursor, or the nearest),
// brings the UI window there, opens the app mover dialog at the cursor or inside the window, and
// moves every open window onto the focused display. Registered once at start-up.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/app_mover/app_mover_dialog_controller.h"
#include "app/features/app_mover/screen_info.h"
#include "app/services/app_mover.h"
#include "app/services/native/native_core_api.h"

class QQmlEngine;
class QJSEngine;

namespace app::features::app_mover {

/// What the app mover reaches of the rest of the app; `fromApp` gives the app's own.
struct AppMoverLinks {
  std::shared_ptr<ScreenInfo> screens;
  std::shared_ptr<MainWindow> window;
  services::native::NativeCoreApi* api = nullptr;
  std::function<bool()> rendererConnected;
  /// The windows the running AR space shows.
  std::function<std::vector<RenderingWindow>()> arSpaceWindows;
  /// Every monitor the app knows, then the AR-space windows (for the dialog's labels).
  std::function<std::vector<RenderingWindow>()> knownMonitors;
  /// Whether the window's navigator is there to show a dialog in.
  std::function<bool()> hasNavigator;

  static AppMoverLinks fromApp(services::native::NativeCoreApi& api);
};

class AppMoverManager : public QObject, public services::app_mover::AppMover {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  /// The dialog on screen, or null.
  Q_PROPERTY(
      app::features::app_mover::AppMoverDialogController* dialog READ dialog NOTIFY dialogChanged)

 public:
  explicit AppMoverManager(AppMoverLinks links, QObject* parent = nullptr);
  ~AppMoverManager() override;

  /// Makes the app mover over `links` and registers it in the locator as the app's AppMover.
  static AppMoverManager& registerInLocator(AppMoverLinks links);
  /// The instance registered in the locator (null before start-up registered it).
  static AppMoverManager* to();
  static AppMoverManager* create(QQmlEngine*, QJSEngine*);

  AppMoverDialogController* dialog() const { return dialog_; }
  bool isShowing() const { return showing_; }

  std::optional<Display> getFocusedDisplay();
  QCoro::Task<void> showAppMoverAtCursor() override;
  /// Opens the dialog inside the UI window with the display under the cursor chosen.
  Q_INVOKABLE void showAppMoverManually() override;
  QCoro::Task<void> showAppMoverManuallyTask();
  QCoro::Task<void> bringOrvelXrToFocusedDisplay(
      std::optional<Display> targetDisplay = {}) override;
  QCoro::Task<void> moveAllAppsToFocusedDisplay() override;

 Q_SIGNALS:
  void dialogChanged();

 private:
  /// Shows the dialog and completes when it has closed.
  QCoro::Task<void> openDialog(AppMoverDialogRequest request);
  std::vector<Display> displaysFor(const std::vector<Display>& all) const;

  AppMoverLinks links_;
  bool showing_ = false;
  QPointer<AppMoverDialogController> dialog_;
};

}  // namespace app::features::app_mover
