#include "app/features/app_mover/app_mover_dialog_controller.h"

#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

#include "app/core/dialogs/presenters.h"
#include "app/features/app_mover/log.h"

namespace app::features::app_mover {
namespace {

QString text_of(const std::string& s) { return QString::fromStdString(s); }
QString error_text(const services::native::NativeError& error) {
  return QString::fromStdString(error.display());
}

QString window_key(const OpenWindowInfo& w) { return QStringLiteral("win_%1").arg(w.hwnd); }
QString app_key(const InstalledAppInfo& a) { return QStringLiteral("app_") + text_of(a.name); }

QString existing_icon(const std::optional<std::string>& path) {
  if (!path || path->empty()) return {};
  const QString p = text_of(*path);
  return QFileInfo(p).isFile() ? p : QString();
}

}  // namespace

AppMoverDialogController::AppMoverDialogController(AppMoverDialogRequest request,
                                                   services::native::NativeCoreApi& api,
                                                   KnownMonitors knownMonitors, QObject* parent)
    : QObject(parent),
      request_(std::move(request)),
      api_(api),
      known_(std::move(knownMonitors)),
      selected_display_(request_.display) {}

QCoro::Task<void> AppMoverDialogController::loadData() {
  QPointer<AppMoverDialogController> self(this);
  auto& api = api_;
  auto windows = co_await api.list_open_windows();
  if (!self) co_return;
  services::native::NativeResult<std::vector<InstalledAppInfo>> apps =
      tl::unexpected(services::native::NativeError{});
  if (windows) {
    apps = co_await api.list_installed_apps();
    if (!self) co_return;
  }
  if (!windows || !apps) {
    log()->error(QStringLiteral("Failed to load windows/apps: %1")
                     .arg(error_text(windows ? apps.error() : windows.error())));
    if (!open_) co_return;
    loading_ = false;
    Q_EMIT changed();
    co_return;
  }
  if (!open_) co_return;
  windows_ = std::move(*windows);
  apps_ = std::move(*apps);
  loading_ = false;
  Q_EMIT changed();
}

std::vector<OpenWindowInfo> AppMoverDialogController::filteredWindows() const {
  if (query_.isEmpty()) return windows_;
  std::vector<OpenWindowInfo> out;
  for (const auto& w : windows_) {
    if (text_of(w.title).toLower().contains(query_) ||
        text_of(w.app_name).toLower().contains(query_))
      out.push_back(w);
  }
  return out;
}

std::vector<InstalledAppInfo> AppMoverDialogController::filteredApps() const {
  if (query_.isEmpty()) return apps_;
  std::vector<InstalledAppInfo> out;
  for (const auto& a : apps_) {
    if (text_of(a.name).toLower().contains(query_)) out.push_back(a);
  }
  return out;
}

int AppMoverDialogController::totalItems() const {
  return static_cast<int>(filteredWindows().size() + filteredApps().size());
}

int AppMoverDialogController::rowOf(int index) const {
  const int windows = static_cast<int>(filteredWindows().size());
  const int header = windows > 0 ? 1 : 0;
  if (index < windows) return index + header;
  return windows + header + 1 + (index - windows);
}

QVariantList AppMoverDialogController::rows() const {
  QVariantList out;
  const auto windows = filteredWindows();
  const auto apps = filteredApps();
  int item = 0;
  if (!windows.empty()) {
    out.push_back(QVariantMap{
        {QStringLiteral("type"), QStringLiteral("header")},
        {QStringLiteral("text"), QStringLiteral("Open Windows (%1)").arg(windows.size()).toUpper()},
        {QStringLiteral("moveAll"), true}});
    for (const auto& w : windows) {
      const QString letter = avatarLetter(text_of(w.app_name));
      out.push_back(QVariantMap{{QStringLiteral("type"), QStringLiteral("window")},
                                {QStringLiteral("text"), text_of(w.title)},
                                {QStringLiteral("subtitle"), text_of(w.app_name)},
                                {QStringLiteral("item"), item},
                                {QStringLiteral("letter"), letter},
                                {QStringLiteral("hue"), avatarHue(letter)},
                                {QStringLiteral("iconPath"), existing_icon(w.icon_path)},
                                {QStringLiteral("selected"), item == selected_},
                                {QStringLiteral("busy"), processing_key_ == window_key(w)}});
      ++item;
    }
  }
  if (!apps.empty()) {
    out.push_back(
        QVariantMap{{QStringLiteral("type"), QStringLiteral("header")},
                    {QStringLiteral("text"),
                     QStringLiteral("Installed Applications (%1)").arg(apps.size()).toUpper()},
                    {QStringLiteral("moveAll"), false}});
    for (const auto& a : apps) {
      const QString letter = avatarLetter(text_of(a.name));
      out.push_back(
          QVariantMap{{QStringLiteral("type"), QStringLiteral("app")},
                      {QStringLiteral("text"), text_of(a.name)},
                      {QStringLiteral("subtitle"), QStringLiteral("Installed Application")},
                      {QStringLiteral("item"), item},
                      {QStringLiteral("letter"), letter},
                      {QStringLiteral("hue"), avatarHue(letter)},
                      {QStringLiteral("iconPath"), existing_icon(a.icon_path)},
                      {QStringLiteral("selected"), item == selected_},
                      {QStringLiteral("busy"), processing_key_ == app_key(a)}});
      ++item;
    }
  }
  return out;
}

QStringList AppMoverDialogController::targetLabels() const {
  const auto known = known_ ? known_() : std::vector<RenderingWindow>{};
  QStringList out;
  for (const auto& d : request_.displays) out << displayLabel(d, known);
  return out;
}

int AppMoverDialogController::shownTarget() const {
  for (std::size_t i = 0; i < request_.displays.size(); ++i) {
    if (request_.displays[i] == selected_display_) return static_cast<int>(i);
  }
  return 0;
}

QString AppMoverDialogController::selectedTargetLabel() const {
  return displayLabel(selected_display_, known_ ? known_() : std::vector<RenderingWindow>{});
}

QString AppMoverDialogController::emptyText() const {
  return query_.isEmpty() ? QStringLiteral("No windows or apps found")
                          : QStringLiteral("No matches for \"%1\"").arg(query_);
}

void AppMoverDialogController::setQuery(const QString& text) {
  query_ = text.trimmed().toLower();
  selected_ = 0;
  Q_EMIT changed();
}

bool AppMoverDialogController::keyPressed(int key) {
  const int total = totalItems();
  switch (key) {
    case Qt::Key_Down:
      if (total >= 1) selected_ = (selected_ + 1) % total;
      Q_EMIT changed();
      Q_EMIT selectionMoved(selected_);
      return true;
    case Qt::Key_Up:
      if (total >= 1) selected_ = (selected_ + total - 1) % total;
      Q_EMIT changed();
      Q_EMIT selectionMoved(selected_);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      (void)selectCurrentItem();
      return true;
    case Qt::Key_Escape:
      closeByUser();
      return true;
    default:
      return false;
  }
}

void AppMoverDialogController::chooseTarget(int index) {
  if (index < 0 || index >= static_cast<int>(request_.displays.size())) return;
  selected_display_ = request_.displays[static_cast<std::size_t>(index)];
  Q_EMIT changed();
}

void AppMoverDialogController::activate(int index) { (void)activated(index); }

QCoro::Task<void> AppMoverDialogController::activated(int index) {
  if (processing_ || index < 0) co_return;
  const auto windows = filteredWindows();
  if (index < static_cast<int>(windows.size())) {
    co_await moveToTargetDisplay(windows[static_cast<std::size_t>(index)]);
    co_return;
  }
  const auto apps = filteredApps();
  const auto j = static_cast<std::size_t>(index) - windows.size();
  if (j < apps.size()) co_await launchAndMoveApp(apps[j]);
}

QCoro::Task<void> AppMoverDialogController::selectCurrentItem() {
  if (totalItems() == 0 || processing_) co_return;
  co_await activated(selected_);
}

void AppMoverDialogController::moveAll() { (void)moveAllOpenedAppsToTargetDisplay(); }

QCoro::Task<void> AppMoverDialogController::succeed() {
  QPointer<AppMoverDialogController> self(this);
  if (auto done = request_.onDone) co_await done();
  if (self && open_) finish(true);
}

QCoro::Task<void> AppMoverDialogController::moveToTargetDisplay(OpenWindowInfo window) {
  QPointer<AppMoverDialogController> self(this);
  processing_ = true;
  processing_key_ = window_key(window);
  Q_EMIT changed();
  auto& api = api_;
  auto moved = co_await api.move_window_to_display(window.hwnd, target());
  if (!self) co_return;
  if (moved) {
    co_await succeed();
    co_return;
  }
  failed(QStringLiteral("Failed to move window: ") + error_text(moved.error()));
}

QCoro::Task<void> AppMoverDialogController::launchAndMoveApp(InstalledAppInfo app) {
  const auto path = app.target_path ? app.target_path : app.shortcut_path;
  if (!path) co_return;
  QPointer<AppMoverDialogController> self(this);
  processing_ = true;
  processing_key_ = app_key(app);
  Q_EMIT changed();
  auto& api = api_;
  auto launched = co_await api.launch_app_and_move_to_display(*path, target());
  if (!self) co_return;
  if (launched) {
    co_await succeed();
    co_return;
  }
  failed(QStringLiteral("Failed to launch app: ") + error_text(launched.error()));
}

void AppMoverDialogController::failed(const QString& text) {
  log()->error(text);
  core::dialogs::UI::presentError(text);
  // The dialog stays, and the row can be used again.
  if (!open_) return;
  processing_ = false;
  processing_key_.reset();
  Q_EMIT changed();
}

QCoro::Task<void> AppMoverDialogController::moveAllOpenedAppsToTargetDisplay() {
  if (moving_all_ || processing_) co_return;
  auto windows = filteredWindows();
  if (windows.empty()) windows = windows_;
  if (windows.empty()) co_return;
  QPointer<AppMoverDialogController> self(this);
  moving_all_ = true;
  Q_EMIT changed();
  auto& api = api_;
  const DisplayRect rect = target();
  for (const auto& w : windows) {
    auto moved = co_await api.move_window_to_display(w.hwnd, rect);
    if (!self) co_return;
    if (!moved) {
      // One window that cannot move does not stop the others.
      log()->error(QStringLiteral("Failed to move window %1: %2")
                       .arg(text_of(w.title), error_text(moved.error())));
    }
  }
  co_await succeed();
  if (self && open_) {
    moving_all_ = false;
    Q_EMIT changed();
  }
}

void AppMoverDialogController::closeByUser() {
  if (!open_) return;
  if (request_.onClose) request_.onClose();
  finish(false);
}

void AppMoverDialogController::dismiss() {
  if (open_) finish(false);
}

void AppMoverDialogController::finish(bool result) {
  open_ = false;
  Q_EMIT closed(result);
}

}  // namespace app::features::app_mover
