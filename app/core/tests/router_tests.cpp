// The route table: each named place stands for its pages bottom first, with the pages that take
// the navigation's device and query marked.
#include <gtest/gtest.h>

#include "app/core/router.h"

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

}  // namespace
}  // namespace app::core
