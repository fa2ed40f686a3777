#include "app/services/tray_service.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "app/core/window_manager.h"
#include "app/services/log.h"

namespace app::services {
namespace {

using core::WindowManager;

}  // namespace

TrayService::TrayService(std::function<QString()> show_label,
                         std::function<core::ScreenSnapshot()> screens, QObject* parent)
    : QObject(parent), show_label_(std::move(show_label)), screens_(std::move(screens)) {}

TrayService::~TrayService() = default;

TrayService& TrayService::init() {
  showTray();
  return *this;
}

QString TrayService::show_label() const { return show_label_ ? show_label_() : QString(); }

void TrayService::showTray() {
  icon_ = std::make_unique<QSystemTrayIcon>(QIcon(QString::fromLatin1(kTrayIconFile)));
  menu_ = std::make_unique<QMenu>();
  QAction* show = menu_->addAction(show_label());
  connect(show, &QAction::triggered, this, [this] {
    handle_event(QStringLiteral("menuItemClick"), QString::fromLatin1(kShowItemKey));
  });
  // The language may change after the tray is made: the item reads it each time it opens.
  connect(menu_.get(), &QMenu::aboutToShow, this, [this, show] { show->setText(show_label()); });
  icon_->setContextMenu(menu_.get());
  connect(icon_.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) handle_event(QStringLiteral("leftMouseDown"));
            if (reason == QSystemTrayIcon::Context) handle_event(QStringLiteral("rightMouseDown"));
          });
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    log()->info(QStringLiteral("The desktop has no notification area"));
  }
  icon_->show();
}

void TrayService::handle_event(const QString& event, const QString& item_key) {
  if (event == QLatin1String("leftMouseDown") || event == QLatin1String("rightMouseDown")) {
    onTrayTap();
  } else if (event == QLatin1String("menuItemClick")) {
    if (item_key == QLatin1String(kShowItemKey)) {
      onTrayTap();
    } else {
      log()->info(QStringLiteral("UnhandledTray: ") + item_key);
    }
  }
}

void TrayService::onTrayTap() { moveWindowToCurrentCursorPosition(); }

void TrayService::moveWindowToCurrentCursorPosition() {
  auto& window = WindowManager::shared();
  window.show();
  const QSize size = window.size();
  window.set_position(core::calcWindowPositionType(screens_(), size));
}

QCoro::Task<void> TrayService::bringAppToForeground() {
  auto& window = WindowManager::shared();
  log()->debug(QStringLiteral("Restoring app from minimized state"));
  window.restore();
  log()->debug(QStringLiteral("Bringing app to front"));
  window.set_always_on_top(true);
  QTimer wait;
  wait.setSingleShot(true);
  wait.setTimerType(Qt::PreciseTimer);
  wait.start(500);
  co_await wait;
  log()->debug(QStringLiteral("Disabling always on top"));
  window.set_always_on_top(false);
}

}  // namespace app::services
