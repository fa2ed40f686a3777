#include "app/core/page_opener.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/core/log.h"
#include "app/core/router.h"

namespace app::core {

QCoro::Task<std::optional<QVariant>> openPage(QString page, QVariantMap properties) {
  auto& router = AppRouter::shared();
  if (!AppRouter::hasPage(page)) {
    log()->error(QStringLiteral("The page %1 is not part of this build").arg(page));
    co_return std::nullopt;
  }
  if (!router.hasContext()) {
    log()->error(QStringLiteral("No navigator to open %1").arg(page));
    co_return std::nullopt;
  }
  co_return co_await router.push(page, properties);
}

bool openPopup(const QString& page) {
  QQuickItem* navigator = AppRouter::shared().navigator();
  QQmlEngine* engine = navigator ? qmlEngine(navigator) : nullptr;
  if (engine == nullptr || navigator->window() == nullptr) {
    log()->error(QStringLiteral("No window to show %1 in").arg(page));
    return false;
  }
  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/OrvelXr/") + page));
  QObject* popup = component.createWithInitialProperties(
      {{QStringLiteral("parent"), QVariant::fromValue(navigator->window()->contentItem())}});
  if (popup == nullptr) {
    log()->error(QStringLiteral("%1 could not be made: %2").arg(page, component.errorString()));
    return false;
  }
  // It lives until it has closed, however that happens.
  popup->setParent(navigator->window());
  QObject::connect(popup, SIGNAL(closed()), popup, SLOT(deleteLater()));
  QMetaObject::invokeMethod(popup, "open");
  return true;
}

}  // namespace app::core
