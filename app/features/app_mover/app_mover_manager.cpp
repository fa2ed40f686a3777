#include "app/features/app_mover/app_mover_manager.h"

#include <QQmlEngine>

#include <QCoro/QCoroSignal>

#include "app/core/dialogs/presenters.h"
#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/features/app_mover/log.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/riridid_service.h"

namespace app::features::app_mover {
namespace {

QString point_text(QPointF p) { return QStringLiteral("Offset(%1, %2)").arg(p.x()).arg(p.y()); }

}  // namespace

AppMoverLinks AppMoverLinks::fromApp(services::native::NativeCoreApi& api) {
  AppMoverLinks links;
  links.screens = qtScreenInfo();
  links.window = qtMainWindow();
  links.api = &api;
  links.rendererConnected = [] {
    auto* renderer = core::Locator::instance().find<services::RiRididService>();
    return renderer != nullptr && renderer->isConnected();
  };
  links.arSpaceWindows = []() -> std::vector<RenderingWindow> {
    auto* bridge = core::Locator::instance().find<services::native::NativeBridgeService>();
    return bridge ? bridge->riRididRenderingWindows() : std::vector<RenderingWindow>{};
  };
  links.knownMonitors = []() -> std::vector<RenderingWindow> {
    auto* bridge = core::Locator::instance().find<services::native::NativeBridgeService>();
    if (!bridge) return {};
    auto all = bridge->renderingWindows();
    const auto ar = bridge->riRididRenderingWindows();
    all.insert(all.end(), ar.begin(), ar.end());
    return all;
  };
  links.hasNavigator = [] { return core::AppRouter::shared().hasContext(); };
  return links;
}

AppMoverManager::AppMoverManager(AppMoverLinks links, QObject* parent)
    : QObject(parent), links_(std::move(links)) {}

AppMoverManager::~AppMoverManager() = default;

AppMoverManager& AppMoverManager::registerInLocator(AppMoverLinks links) {
  // The window's QML may have asked for the app mover before start-up got here: that one is
  // the instance its dialog host watches, so it takes the links.
  if (AppMoverManager* early = to()) {
    early->links_ = std::move(links);
    return *early;
  }
  auto manager = std::make_unique<AppMoverManager>(std::move(links));
  AppMoverManager& registered = *manager;
  core::Locator::instance().add<services::app_mover::AppMover>(std::move(manager),
                                                               QStringLiteral("AppMoverManager"));
  return registered;
}

AppMoverManager* AppMoverManager::to() {
  return dynamic_cast<AppMoverManager*>(services::app_mover::registered());
}

AppMoverManager* AppMoverManager::create(QQmlEngine*, QJSEngine*) {
  // QML keeps the first instance it gets for good, so it gets the one start-up fills in later;
  // screens loaded without start-up (tests) keep one that finds no displays.
  AppMoverManager* manager = to();
  if (manager == nullptr && services::app_mover::registered() == nullptr) {
    manager = &registerInLocator(AppMoverLinks{});
  }
  if (manager == nullptr) return new AppMoverManager(AppMoverLinks{});  // a test's own mover
  QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
  return manager;
}

std::vector<Display> AppMoverManager::displaysFor(const std::vector<Display>& all) const {
  if (links_.rendererConnected && links_.rendererConnected() && links_.arSpaceWindows)
    return offeredDisplays(all, links_.arSpaceWindows());
  return all;
}

std::optional<Display> AppMoverManager::getFocusedDisplay() {
  if (!links_.screens) return std::nullopt;
  const QPointF cursor = links_.screens->cursorPosition();
  const auto displays = links_.screens->displays();
  const auto index = displayUnderCursor(displays, cursor);
  if (!index) return std::nullopt;
  return displays[*index];
}

QCoro::Task<void> AppMoverManager::showAppMoverAtCursor() {
  if (showing_) co_return;
  // Set at once: a second request between the screen queries and the dialog is dropped too.
  showing_ = true;
  QPointer<AppMoverManager> self(this);
  const auto clear = [&] {
    if (self) showing_ = false;
  };
  if (!links_.screens || !links_.window) {
    clear();
    co_return;
  }
  const QPointF cursor = links_.screens->cursorPosition();
  const auto displays = links_.screens->displays();
  const auto index = displayUnderCursor(displays, cursor);
  if (!index) {
    if (!displays.empty())
      log()->debug(QStringLiteral("No display found under cursor: ") + point_text(cursor));
    clear();
    co_return;
  }
  const Display chosen = displays[*index];
  std::vector<Display> offered = displays;
  if (links_.rendererConnected && links_.rendererConnected()) {
    const auto windows =
        links_.arSpaceWindows ? links_.arSpaceWindows() : std::vector<RenderingWindow>{};
    if (!cursorInArSpace(windows, cursor, chosen)) {
      log()->debug(QStringLiteral("Cursor is not inside an active RiRidid rendering window"));
      clear();
      co_return;
    }
    offered = offeredDisplays(displays, windows);
  }

  auto window = links_.window;
  const QSize savedSize = window->size();
  const QPoint savedPosition = window->position();
  const QSize dialogSize(600, 520);
  window->setSize(dialogSize);
  window->setPosition(centredOn(chosen, dialogSize));
  window->show();
  window->focus();
  const auto restore = [window, savedSize, savedPosition] {
    window->setSize(savedSize);
    window->setPosition(savedPosition);
    window->show();
  };

  if (links_.hasNavigator && !links_.hasNavigator()) {
    log()->error(QStringLiteral("AppRouter context is not available"));
    restore();
    clear();
    co_return;
  }
  AppMoverDialogRequest request;
  request.display = chosen;
  request.displays = offered;
  request.onClose = restore;
  request.onDone = [restore]() -> QCoro::Task<void> {
    restore();
    co_return;
  };
  co_await openDialog(std::move(request));
  restore();
  clear();
}

void AppMoverManager::showAppMoverManually() { (void)showAppMoverManuallyTask(); }

QCoro::Task<void> AppMoverManager::showAppMoverManuallyTask() {
  const auto displays = links_.screens ? links_.screens->displays() : std::vector<Display>{};
  if (displays.empty()) {
    log()->error(QStringLiteral("No displays found"));
    co_return;
  }
  const auto offered = displaysFor(displays);
  // The cursor's display among the offered ones, else the nearest of them, else the first.
  const auto index = displayUnderCursor(offered, links_.screens->cursorPosition());
  const Display chosen = index ? offered[*index] : offered.front();
  if (links_.hasNavigator && !links_.hasNavigator()) co_return;
  AppMoverDialogRequest request;
  request.display = chosen;
  request.displays = offered;
  co_await openDialog(std::move(request));
}

QCoro::Task<void> AppMoverManager::bringOrvelXrToFocusedDisplay(std::optional<Display> target) {
  const auto display = target ? target : getFocusedDisplay();
  if (!display || !links_.window) {
    log()->error(QStringLiteral("No display found to bring OrvelXR to"));
    co_return;
  }
  links_.window->setPosition(centredWithin(*display, links_.window->size()));
  links_.window->show();
  links_.window->focus();
}

QCoro::Task<void> AppMoverManager::moveAllAppsToFocusedDisplay() {
  const auto display = getFocusedDisplay();
  if (!display || links_.api == nullptr) {
    log()->error(QStringLiteral("No focused display found to move apps to"));
    co_return;
  }
  auto* api = links_.api;
  auto moved = co_await api->move_all_apps_to_display(nativeRect(*display));
  if (!moved) {
    const auto error = QString::fromStdString(moved.error().display());
    log()->error(QStringLiteral("Failed to move all apps to focused display: ") + error);
    core::dialogs::UI::presentError(QStringLiteral("Failed to move apps: ") + error);
    co_return;
  }
  core::dialogs::UI::presentSuccess(movedMessage(*moved, *display));
}

QCoro::Task<void> AppMoverManager::openDialog(AppMoverDialogRequest request) {
  if (links_.api == nullptr) co_return;
  QPointer<AppMoverManager> self(this);
  if (dialog_) dialog_->dismiss();
  auto* dialog =
      new AppMoverDialogController(std::move(request), *links_.api, links_.knownMonitors, this);
  QPointer<AppMoverDialogController> guarded(dialog);
  dialog_ = dialog;
  Q_EMIT dialogChanged();
  (void)dialog->loadData();
  co_await qCoro(dialog, &AppMoverDialogController::closed);
  if (!self) co_return;
  if (dialog_ == guarded) {
    dialog_ = nullptr;
    Q_EMIT dialogChanged();
  }
  if (guarded) guarded->deleteLater();
}

}  // namespace app::features::app_mover
