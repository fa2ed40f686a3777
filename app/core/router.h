#pragma once
// The one root navigator and its routes: "/" (the splash, where the program starts), "/home",
// "/home/dashboard" and "/home/dashboard/game-mode". Feature screens are pushed on top and return
// a result when popped; moving between main places replaces the whole stack.

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace app::core {

/// One page of a route: its QML file in the module, and what it takes from the navigation.
struct RoutePage {
  QString page;
  bool takes_device = false;
  bool takes_query = false;
  bool operator==(const RoutePage&) const = default;
};

/// The pages a route name ("home", "dashboard", "game-mode") or location stands for, bottom
/// first; none for an unknown one.
std::optional<std::vector<RoutePage>> route_stack(const QString& route);

class AppRouter : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

 public:
  ~AppRouter() override;
  static AppRouter& shared();
  static AppRouter* create(QQmlEngine*, QJSEngine*);

  /// The window's stack view; until then navigating does nothing and `hasContext` is false.
  Q_INVOKABLE void attach(QQuickItem* navigator);
  Q_INVOKABLE bool hasContext() const { return navigator_ != nullptr; }
  int depth() const;
  QQuickItem* navigator() const { return navigator_; }

  /// Pushes `page` (a file of the module, such as "features/home/HomeView.qml") with
  /// `properties`; completes with what it is popped with (an invalid value without one).
  QCoro::Task<QVariant> push(const QString& page, const QVariantMap& properties = {});
  /// The page on its own: every route below it goes, and pushes waiting on them complete with
  /// none.
  Q_INVOKABLE void go(const QString& page, const QVariantMap& properties = {},
                      bool withAnimation = true);
  /// Pops the top page with `result`.
  Q_INVOKABLE void pop(const QVariant& result = {});
  /// Named navigation: the route's pages, the device as the pages' `device`, the query
  /// parameters as their `queryParameters`. A route that needs a device and got none goes home.
  Q_INVOKABLE void goNamed(const QString& route, const QVariantMap& query = {},
                           const QVariant& extra = {});
  /// Whether `page` (a file of the module) is part of this build.
  static bool hasPage(const QString& page);
  Q_INVOKABLE bool hasPageQml(const QString& page) const { return hasPage(page); }
  /// Pushes `page` when it is part of this build; else logs that it is missing and does nothing.
  Q_INVOKABLE void pushIfPresent(const QString& page, const QVariantMap& properties = {});
  /// The start location.
  Q_INVOKABLE void start();

 Q_SIGNALS:
  void depthChanged();
  void popped(int serial, const QVariant& result);

 private:
  struct PageResult;
  // One router per process: QML reaches it through create.
  AppRouter() = default;
  int push_page(const QString& page, const QVariantMap& properties, bool animated);
  // A page that left through the stack view itself completes its push with none.
  Q_SLOT void page_left(int serial);
  // Completes every waiting push with none: their pages are gone.
  void complete_waiting();
  // Announces that the page of `serial` went with `result`, and completes its push.
  void finish(int serial, const QVariant& result);
  QPointer<QQuickItem> navigator_;
  int serial_ = 0;
  // Pushes still waiting for their result; a page removed by `go`, or with its navigator,
  // completes with none.
  std::vector<int> waiting_;
  // What resumes each awaiting push with its page's result.
  std::map<int, std::function<void(QVariant)>> resumers_;
};

}  // namespace app::core
