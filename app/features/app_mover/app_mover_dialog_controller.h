#pragma once
// The app mover dialog: the open windows and installed applications that native_core reports,
// filtered by the search text, a selection that wraps around, and the three actions (move a
// window, launch an application, move every listed window) onto the target display.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/features/app_mover/app_mover_rules.h"
#include "app/services/native/native_core_api.h"

namespace app::features::app_mover {

using services::native::InstalledAppInfo;
using services::native::OpenWindowInfo;

/// How the dialog was opened: its first target, the displays offered, and the opener's actions
/// (`onClose` after Escape or the close button, `onDone` after a successful action).
struct AppMoverDialogRequest {
  Display display;
  std::vector<Display> displays;
  std::function<void()> onClose;
  std::function<QCoro::Task<void>()> onDone;
};

class AppMoverDialogController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The app mover opens its dialog")
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString query READ query NOTIFY changed)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
  Q_PROPERTY(bool processing READ processing NOTIFY changed)
  Q_PROPERTY(bool movingAll READ movingAll NOTIFY changed)
  Q_PROPERTY(int totalItems READ totalItems NOTIFY changed)
  Q_PROPERTY(bool hasOpenWindows READ hasOpenWindows NOTIFY changed)
  /// The list's rows: {type ("header", "window", "app"), text, subtitle, item (selection index),
  /// letter, hue, iconPath, selected, busy, moveAll (window header)}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QStringList targetLabels READ targetLabels NOTIFY changed)
  /// The drop-down's shown entry.
  Q_PROPERTY(int shownTarget READ shownTarget NOTIFY changed)
  Q_PROPERTY(QString selectedTargetLabel READ selectedTargetLabel NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

 public:
  using KnownMonitors = std::function<std::vector<RenderingWindow>()>;

  AppMoverDialogController(AppMoverDialogRequest request, services::native::NativeCoreApi& api,
                           KnownMonitors knownMonitors, QObject* parent = nullptr);

  bool loading() const { return loading_; }
  QString query() const { return query_; }
  int selectedIndex() const { return selected_; }
  bool processing() const { return processing_; }
  bool movingAll() const { return moving_all_; }
  QString processingKey() const { return processing_key_.value_or(QString()); }
  bool hasOpenWindows() const { return !windows_.empty(); }
  bool isOpen() const { return open_; }
  int totalItems() const;
  std::vector<OpenWindowInfo> filteredWindows() const;
  std::vector<InstalledAppInfo> filteredApps() const;
  QVariantList rows() const;
  /// The list row of selection index `index`.
  int rowOf(int index) const;
  QStringList targetLabels() const;
  int shownTarget() const;
  QString selectedTargetLabel() const;
  const Display& selectedDisplay() const { return selected_display_; }
  QString emptyText() const;

  /// Fills both lists; the dialog does this when it opens.
  QCoro::Task<void> loadData();
  /// The search field changed: trimmed and lower-cased, and the selection back to the first.
  Q_INVOKABLE void setQuery(const QString& text);
  /// A key went down (not a repeat): arrows, Enter and Escape; true when it was one of them.
  Q_INVOKABLE bool keyPressed(int key);
  Q_INVOKABLE void chooseTarget(int index);
  /// A click on the row of selection index `index`.
  Q_INVOKABLE void activate(int index);
  Q_INVOKABLE void moveAll();
  /// The close button (and Escape): `onClose`, then closed without a result.
  Q_INVOKABLE void closeByUser();
  /// A click outside: closed, neither action runs.
  Q_INVOKABLE void dismiss();

  QCoro::Task<void> activated(int index);
  QCoro::Task<void> selectCurrentItem();
  QCoro::Task<void> moveToTargetDisplay(OpenWindowInfo window);
  QCoro::Task<void> launchAndMoveApp(InstalledAppInfo app);
  QCoro::Task<void> moveAllOpenedAppsToTargetDisplay();

 Q_SIGNALS:
  void changed();
  /// The selection moved by a key: the list scrolls to it.
  void selectionMoved(int index);
  /// Once, when the dialog closes: true after a successful action.
  void closed(bool result);

 private:
  void finish(bool result);
  /// A single move or launch failed with `text`.
  void failed(const QString& text);
  QCoro::Task<void> succeed();
  DisplayRect target() const { return nativeRect(selected_display_); }

  AppMoverDialogRequest request_;
  services::native::NativeCoreApi& api_;
  KnownMonitors known_;
  Display selected_display_;
  std::vector<OpenWindowInfo> windows_;
  std::vector<InstalledAppInfo> apps_;
  bool loading_ = true;
  QString query_;
  int selected_ = 0;
  bool processing_ = false;
  bool moving_all_ = false;
  std::optional<QString> processing_key_;
  bool open_ = true;
};

}  // namespace app::features::app_mover
