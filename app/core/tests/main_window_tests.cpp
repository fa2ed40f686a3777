// The main window with its navigator: it starts on the splash, a main place replaces the whole
// stack, a pushed page hands its result to the one who pushed it. Screenshots of the splash and
// the home place are saved to the build's screenshots folder.
#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "app/core/l10n/s.h"
#include "app/core/router.h"
#include "shared/test_support/eventually.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::core {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // As the program does before its engine starts.
    QQuickStyle::setStyle(QStringLiteral("Material"));
  }

  void SetUp() override {
    // As start-up does before the first page shows.
    l10n::S::instance().preheat(QStringLiteral("en"));
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->load(QUrl(QStringLiteral("qrc:/OrvelXr/Main.qml")));
    ASSERT_FALSE(engine_->rootObjects().isEmpty());
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(AppRouter::shared().hasContext());
    window_->show();
  }
  void TearDown() override {
    AppRouter::shared().attach(nullptr);
    engine_.reset();
  }

  // The page on top of the navigator, by its object name.
  QString top_page() const {
    auto* current = AppRouter::shared().navigator()->property("currentItem").value<QQuickItem*>();
    return current ? current->objectName() : QString();
  }

  // Lets the scene settle, then saves the window's image as `name`.png in the screenshots folder.
  void screenshot(const QString& name) {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    const QImage image = window_->grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
  }

  std::unique_ptr<QQmlApplicationEngine> engine_;
  QQuickWindow* window_ = nullptr;
};

TEST_F(MainWindowTest, starts_on_the_splash_and_a_main_place_replaces_the_stack) {
  EXPECT_EQ(window_->width(), 1280);
  EXPECT_EQ(window_->height(), 720);
  AppRouter::shared().start();
  EXPECT_EQ(top_page(), QStringLiteral("SplashView"));
  EXPECT_EQ(AppRouter::shared().depth(), 1);
  screenshot(QStringLiteral("splash"));

  AppRouter::shared().push(QStringLiteral("features/splash/SplashView.qml"));
  EXPECT_EQ(AppRouter::shared().depth(), 2);
  AppRouter::shared().go(QStringLiteral("features/home/HomeView.qml"), {}, false);
  EXPECT_EQ(AppRouter::shared().depth(), 1);
  EXPECT_EQ(top_page(), QStringLiteral("HomeView"));
  // Nothing is below the only page: a back request leaves it.
  AppRouter::shared().pop();
  EXPECT_EQ(AppRouter::shared().depth(), 1);
  screenshot(QStringLiteral("home"));
}

TEST_F(MainWindowTest, a_pushed_page_hands_its_result_to_the_pusher) {
  AppRouter::shared().go(QStringLiteral("features/home/HomeView.qml"), {}, false);
  auto pushed = AppRouter::shared().push(QStringLiteral("features/splash/SplashView.qml"));
  EXPECT_EQ(AppRouter::shared().depth(), 2);
  AppRouter::shared().pop(QStringLiteral("picked"));
  EXPECT_EQ(QCoro::waitFor(std::move(pushed)).toString(), QStringLiteral("picked"));
  EXPECT_EQ(top_page(), QStringLiteral("HomeView"));

  // A page that a main place replaces completes its push with none.
  auto replaced = AppRouter::shared().push(QStringLiteral("features/splash/SplashView.qml"));
  AppRouter::shared().go(QStringLiteral("features/home/HomeView.qml"), {}, false);
  EXPECT_FALSE(QCoro::waitFor(std::move(replaced)).isValid());
}

TEST_F(MainWindowTest, a_named_route_without_its_device_goes_home) {
  AppRouter::shared().start();
  AppRouter::shared().goNamed(QStringLiteral("game-mode"),
                              {{QStringLiteral("auto_start_service"), QStringLiteral("steamvr")}});
  EXPECT_EQ(top_page(), QStringLiteral("HomeView"));
  EXPECT_EQ(AppRouter::shared().depth(), 1);
}

}  // namespace
}  // namespace app::core
