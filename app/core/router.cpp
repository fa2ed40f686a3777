#include "app/core/router.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>

#include <coroutine>
#include <utility>

#include "app/core/locator.h"
#include "app/core/log.h"

namespace app::core {
namespace {

constexpr auto kModuleRoot = "qrc:/OrvelXr/";
const RoutePage kSplash{QStringLiteral("features/splash/SplashView.qml")};
const RoutePage kHome{QStringLiteral("features/home/HomeView.qml")};
const RoutePage kDashboard{QStringLiteral("features/dashboard/Dashboard.qml"), true};
const RoutePage kGameMode{QStringLiteral("features/game_mode/GamingModeView.qml"), true, true};

QString url_of(const QString& page) { return QString::fromLatin1(kModuleRoot) + page; }

bool exists(const QString& page) { return QFile::exists(QStringLiteral(":/OrvelXr/") + page); }

}  // namespace

std::optional<std::vector<RoutePage>> route_stack(const QString& route) {
  if (route == QLatin1String("/")) return std::vector{kSplash};
  if (route == QLatin1String("home") || route == QLatin1String("/home")) {
    return std::vector{kHome};
  }
  if (route == QLatin1String("dashboard") || route == QLatin1String("/home/dashboard")) {
    return std::vector{kHome, kDashboard};
  }
  if (route == QLatin1String("game-mode") || route == QLatin1String("/home/dashboard/game-mode")) {
    return std::vector{kHome, kDashboard, kGameMode};
  }
  return std::nullopt;
}

AppRouter& AppRouter::shared() {
  return Locator::instance().get_or_add<AppRouter>(QStringLiteral("AppRouter"), [] {
    auto router = std::unique_ptr<AppRouter>(new AppRouter);
    QQmlEngine::setObjectOwnership(router.get(), QQmlEngine::CppOwnership);
    return router;
  });
}

AppRouter* AppRouter::create(QQmlEngine*, QJSEngine*) { return &shared(); }

// Waits for the result of one pushed page.
struct AppRouter::PageResult {
  AppRouter* router;
  int serial;
  QVariant result;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    router->resumers_[serial] = [this, waiting](QVariant given) {
      result = std::move(given);
      waiting.resume();
    };
  }
  QVariant await_resume() { return std::move(result); }
};

// Pushes still waiting when the router goes (at the program's end) complete with none, rather
// than stay suspended for good.
AppRouter::~AppRouter() {
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  for (auto& [serial, resume] : std::exchange(resumers_, {})) resume(QVariant());
}

void AppRouter::attach(QQuickItem* navigator) {
  if (navigator_) disconnect(navigator_, nullptr, this, nullptr);
  if (navigator != navigator_) complete_waiting();
  navigator_ = navigator;
  if (navigator_) {
    connect(navigator_, SIGNAL(pageLeft(int)), this, SLOT(page_left(int)));
    // Its pages go with it: pushes waiting on them would otherwise never complete.
    connect(navigator_, &QObject::destroyed, this, &AppRouter::complete_waiting);
  }
  Q_EMIT depthChanged();
}

void AppRouter::complete_waiting() {
  for (const int serial : std::exchange(waiting_, {})) finish(serial, QVariant());
}

void AppRouter::page_left(int serial) {
  Q_EMIT depthChanged();
  if (std::erase(waiting_, serial) > 0) finish(serial, QVariant());
}

void AppRouter::finish(int serial, const QVariant& result) {
  Q_EMIT popped(serial, result);
  auto waiting = resumers_.extract(serial);
  if (waiting.empty()) return;
  // On a later turn of the loop, so that the page's own handlers end first.
  QMetaObject::invokeMethod(
      this, [resume = std::move(waiting.mapped()), result] { resume(result); },
      Qt::QueuedConnection);
}

int AppRouter::depth() const { return navigator_ ? navigator_->property("depth").toInt() : 0; }

int AppRouter::push_page(const QString& page, const QVariantMap& properties, bool animated) {
  if (!navigator_) return -1;
  const int serial = ++serial_;
  waiting_.push_back(serial);
  QMetaObject::invokeMethod(navigator_.data(), "pushPage", Q_ARG(QVariant, url_of(page)),
                            Q_ARG(QVariant, properties), Q_ARG(QVariant, animated),
                            Q_ARG(QVariant, serial));
  Q_EMIT depthChanged();
  return serial;
}

QCoro::Task<QVariant> AppRouter::push(const QString& page, const QVariantMap& properties) {
  const int serial = push_page(page, properties, true);
  if (serial < 0) co_return QVariant();
  co_return co_await PageResult{this, serial, {}};
}

void AppRouter::go(const QString& page, const QVariantMap& properties, bool withAnimation) {
  if (!navigator_) return;
  QMetaObject::invokeMethod(navigator_.data(), "replaceAll", Q_ARG(QVariant, url_of(page)),
                            Q_ARG(QVariant, properties), Q_ARG(QVariant, withAnimation));
  Q_EMIT depthChanged();
  complete_waiting();
}

void AppRouter::pop(const QVariant& result) {
  if (!navigator_ || depth() <= 1) return;
  QVariant serial;
  QMetaObject::invokeMethod(navigator_.data(), "popPage", Q_RETURN_ARG(QVariant, serial));
  Q_EMIT depthChanged();
  std::erase(waiting_, serial.toInt());
  finish(serial.toInt(), result);
}

void AppRouter::goNamed(const QString& route, const QVariantMap& query, const QVariant& extra) {
  auto pages = route_stack(route);
  if (!pages) {
    log()->error(QStringLiteral("Unknown route: ") + route);
    return;
  }
  for (const auto& page : *pages) {
    if (page.takes_device && !extra.isValid()) {
      log()->error(QStringLiteral("The route %1 needs a device").arg(route));
      go(kHome.page, {}, false);
      return;
    }
    if (!exists(page.page)) {
      log()->error(QStringLiteral("The page %1 is not part of this build").arg(page.page));
      go(kHome.page, {}, false);
      return;
    }
  }
  bool first = true;
  for (const auto& page : *pages) {
    QVariantMap properties;
    if (page.takes_device) properties.insert(QStringLiteral("device"), extra);
    if (page.takes_query) properties.insert(QStringLiteral("queryParameters"), query);
    if (first) {
      go(page.page, properties, false);
      first = false;
    } else {
      push_page(page.page, properties, false);
    }
  }
}

bool AppRouter::hasPage(const QString& page) { return exists(page); }

void AppRouter::pushIfPresent(const QString& page, const QVariantMap& properties) {
  if (!exists(page)) {
    log()->error(QStringLiteral("The page %1 is not part of this build").arg(page));
    return;
  }
  (void)push(page, properties);
}

void AppRouter::start() { go(kSplash.page, {}, false); }

}  // namespace app::core
