// The route table: each named place stands for its pages bottom first, with the pages that take
// the navigation's device and query marked.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <optional>

#include "app/core/router.h"
#include "app/testing/quick_screens.h"
#include "app/testing/screen_test_support.h"

namespace app::core {
namespace {

TEST(Routes, each_route_stands_for_its_pages_bottom_first) {
  const RoutePage splash{"features/splash/SplashView.qml"};
  const RoutePage home{"features/home/HomeView.qml"};
  const RoutePage dashboard{"features/dashboard/Dashboard.qml", true};
  const RoutePage game{"features/game_mode/GamingModeView.qml", true, true};
  const std::vector<std::pair<QString, std::vector<RoutePage>>> table{
      {"/", {splash}},
      {"home", {home}},
      {"/home", {home}},
      {"dashboard", {home, dashboard}},
      {"/home/dashboard", {home, dashboard}},
      {"game-mode", {home, dashboard, game}},
      {"/home/dashboard/game-mode", {home, dashboard, game}},
  };
  for (const auto& [route, pages] : table) {
    const auto found = route_stack(route);
    ASSERT_TRUE(found) << route.toStdString();
    EXPECT_EQ(*found, pages) << route.toStdString();
  }
  EXPECT_FALSE(route_stack("settings"));
  EXPECT_FALSE(route_stack("/game-mode"));
}

// The root navigator in a window of its own, attached to the router for the test's length.
class RouterOnNavigator : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = app::testing::load_window(engine_, R"(
      import QtQuick
      import QtQuick.Controls
      import OrvelXr
      ApplicationWindow {
        width: 400; height: 300
        // What a page's own back button does.
        function popDirectly() { navigator.pop() }
        AppNavigator { id: navigator; objectName: "navigator"; anchors.fill: parent }
      })");
    ASSERT_NE(window_, nullptr);
    navigator_ = app::testing::find_item(window_, QStringLiteral("navigator"));
    ASSERT_NE(navigator_, nullptr);
    AppRouter::shared().attach(navigator_);
    AppRouter::shared().go(QStringLiteral("core/qml/AppNavigator.qml"), {}, false);
  }
  void TearDown() override { AppRouter::shared().attach(nullptr); }

  // Starts a push whose completion lands in `result`.
  QCoro::Task<> push_into(std::optional<QVariant>& result) {
    result = co_await AppRouter::shared().push(QStringLiteral("core/qml/AppNavigator.qml"));
  }

  // Whether `result` arrived: the router's completions are delivered through the event loop.
  static bool arrived(const std::optional<QVariant>& result) {
    return app::testing::settle([&] { return result.has_value(); });
  }

  QQmlApplicationEngine engine_;
  QQuickWindow* window_ = nullptr;
  QQuickItem* navigator_ = nullptr;
};

TEST_F(RouterOnNavigator, a_push_completes_with_the_result_it_is_popped_with) {
  std::optional<QVariant> result;
  auto task = push_into(result);
  EXPECT_EQ(AppRouter::shared().depth(), 2);
  AppRouter::shared().pop(QStringLiteral("chosen"));
  ASSERT_TRUE(arrived(result));
  EXPECT_EQ(result->toString(), QStringLiteral("chosen"));
  EXPECT_EQ(AppRouter::shared().depth(), 1);
}

TEST_F(RouterOnNavigator, a_page_that_leaves_through_the_stack_view_completes_its_push_with_none) {
  std::optional<QVariant> result;
  auto task = push_into(result);
  QMetaObject::invokeMethod(window_, "popDirectly");
  ASSERT_TRUE(arrived(result));
  EXPECT_FALSE(result->isValid());
  EXPECT_EQ(AppRouter::shared().depth(), 1);

  // The serials stay in step: the next push and pop still meet.
  std::optional<QVariant> second;
  auto next = push_into(second);
  AppRouter::shared().pop(7);
  ASSERT_TRUE(arrived(second));
  EXPECT_EQ(second->toInt(), 7);
}

TEST_F(RouterOnNavigator, pushes_waiting_on_a_navigator_that_goes_complete_with_none) {
  std::optional<QVariant> result;
  auto task = push_into(result);
  delete window_;
  window_ = nullptr;
  ASSERT_TRUE(arrived(result));
  EXPECT_FALSE(result->isValid());
}

TEST_F(RouterOnNavigator, pushes_waiting_on_a_replaced_navigator_complete_with_none) {
  // Two at once: both complete, the second as well as the first.
  std::optional<QVariant> result;
  std::optional<QVariant> second;
  auto task = push_into(result);
  auto next = push_into(second);
  AppRouter::shared().attach(nullptr);
  ASSERT_TRUE(arrived(result));
  ASSERT_TRUE(arrived(second));
  EXPECT_FALSE(result->isValid());
  EXPECT_FALSE(second->isValid());
}

}  // namespace
}  // namespace app::core
