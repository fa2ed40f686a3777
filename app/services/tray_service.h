#pragma once
// The icon in the desktop's notification area: a click on it, either button, or its "show" menu
// item fetches the window to the display under the mouse pointer. It also brings the window in
// front of all others for a moment, for the return from the web sign-in.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "app/core/window_placement.h"

class QMenu;
class QSystemTrayIcon;

namespace app::services {

inline constexpr auto kTrayIconFile = ":/OrvelXr/assets/tray_icon.png";
inline constexpr auto kShowItemKey = "show";

class TrayService : public QObject {
  Q_OBJECT

 public:
  /// `show_label`: the menu item's text in the current language; `screens`: the desktop now.
  TrayService(std::function<QString()> show_label,
              std::function<core::ScreenSnapshot()> screens = core::current_screens,
              QObject* parent = nullptr);
  ~TrayService() override;

  /// Shows the icon with its menu; returns the service.
  TrayService& init();

  /// A tray event: "leftMouseDown", "rightMouseDown", "leftMouseUp", "rightMouseUp", or
  /// "menuItemClick" with the item's key.
  void handle_event(const QString& event, const QString& item_key = {});

  void onTrayTap();
  void moveWindowToCurrentCursorPosition();
  /// Restores the window and keeps it above all windows for half a second; never fails.
  QCoro::Task<void> bringAppToForeground();

  QString show_label() const;
  /// The icon's menu once init() made it.
  QMenu* menu() const { return menu_.get(); }

 private:
  void showTray();

  std::function<QString()> show_label_;
  std::function<core::ScreenSnapshot()> screens_;
  std::unique_ptr<QSystemTrayIcon> icon_;
  std::unique_ptr<QMenu> menu_;
};

}  // namespace app::services
