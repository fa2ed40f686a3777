// An available update replaces the whole navigator with the update page, once, and a later
// navigation that clears the stack lets the next available update show it again.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "app/core/router.h"
#include "app/services/update/in_app_update_service.h"
#include "app/testing/offscreen_window.h"

namespace app::features::update {
namespace {

using services::update::InAppUpdateService;
using services::update::ReleaseItem;
using services::update::router_page_host;
using services::update::Updater;
using services::update::UpdaterListener;
using services::update::UpdaterResult;

struct IdleUpdater : Updater {
  UpdaterResult<void> addListener(UpdaterListener*) override { return {}; }
  UpdaterResult<void> setFeedURL(const QString&) override { return {}; }
  UpdaterResult<void> setScheduledCheckInterval(int) override { return {}; }
  QCoro::Task<UpdaterResult<void>> checkForUpdates(bool) override {
    co_return UpdaterResult<void>{};
  }
};

QString top_page() {
  auto* navigator = core::AppRouter::shared().navigator();
  auto* current = navigator ? navigator->property("currentItem").value<QQuickItem*>() : nullptr;
  return current ? current->objectName() : QString();
}

TEST(UpdateBlocking, the_update_page_becomes_the_only_page_until_a_navigation_clears_it) {
  QQmlApplicationEngine engine;
  QQuickWindow* window = app::testing::load_offscreen_window(engine, R"(
import QtQuick
import OrvelXr
AppWindow {
    width: 1280
    height: 720
    visible: true
    AppNavigator {
        anchors.fill: parent
        Component.onCompleted: AppRouter.attach(this)
    }
}
)");
  ASSERT_NE(window, nullptr);
  auto& router = core::AppRouter::shared();
  ASSERT_TRUE(router.hasContext());
  router.go(QStringLiteral("features/home/HomeView.qml"), {}, false);

  InAppUpdateService service(std::make_shared<IdleUpdater>(), {}, router_page_host());
  ReleaseItem item;
  item.displayVersion = QStringLiteral("1.4.0");
  item.description = QStringLiteral("Faster start");
  service.onUpdaterUpdateAvailable(item);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return top_page() == QLatin1String("UpdateView");
  }));
  EXPECT_EQ(router.depth(), 1);
  EXPECT_TRUE(service.pageOpen());
  auto* page = router.navigator()->property("currentItem").value<QQuickItem*>();
  EXPECT_EQ(page->property("displayVersion").toString(), "1.4.0");
  EXPECT_EQ(page->property("releaseNotes").toString(), "Faster start");
  EXPECT_EQ(service.statusMessage(), "Update available");

  // A second event of the same update changes nothing on screen.
  service.onUpdaterUpdateAvailable(item);
  EXPECT_EQ(router.depth(), 1);
  EXPECT_EQ(router.navigator()->property("currentItem").value<QQuickItem*>(), page);

  // A navigation that clears the stack removes the page; the next update shows it again.
  router.go(QStringLiteral("features/home/HomeView.qml"), {}, false);
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    // The stack deletes its pages later, as the program's event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !service.pageOpen();
  }));
  service.onUpdaterUpdateAvailable(item);
  EXPECT_TRUE(service.pageOpen());
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return top_page() == QLatin1String("UpdateView");
  }));
  router.attach(nullptr);
}

}  // namespace
}  // namespace app::features::update
