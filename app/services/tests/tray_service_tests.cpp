// The tray icon's events: either button on the icon and the "show" item fetch the window to the
// centre of the display under the pointer; releases and other items leave it where it is.
#include <QMenu>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/core/window_manager.h"
#include "app/services/tray_service.h"

namespace app::services {
namespace {

core::ScreenSnapshot two_displays() {
  const core::DisplayRecord primary{"primary", {1920, 1080}, QPoint(0, 0), QSize(1920, 1040)};
  const core::DisplayRecord right{"right", {1920, 1080}, QPoint(1920, 0), QSize(1920, 1080)};
  return {primary, {primary, right}, QPoint(2500, 300)};
}

class TrayServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(1280, 720);
    core::WindowManager::shared().attach(&window_);
  }
  void TearDown() override { core::WindowManager::shared().attach(nullptr); }

  QQuickWindow window_;
  TrayService tray_{[] { return QStringLiteral("Show"); }, two_displays};
};

TEST_F(TrayServiceTest, clicks_on_the_icon_and_the_show_item_fetch_the_window) {
  const std::vector<std::pair<QString, QString>> fetching{
      {"leftMouseDown", ""}, {"rightMouseDown", ""}, {"menuItemClick", "show"}};
  for (const auto& [event, key] : fetching) {
    window_.hide();
    window_.setPosition(5, 5);
    tray_.handle_event(event, key);
    EXPECT_TRUE(window_.isVisible()) << event.toStdString();
    EXPECT_EQ(window_.position(), QPoint(2240, 180)) << event.toStdString();
  }
}

TEST(TrayMenu, the_show_item_takes_the_language_of_the_moment_it_opens) {
  QString label = QStringLiteral("Show");
  TrayService tray([&] { return label; }, two_displays);
  tray.init();
  ASSERT_NE(tray.menu(), nullptr);
  label = QStringLiteral("Anzeigen");  // the language was switched after start-up
  Q_EMIT tray.menu()->aboutToShow();
  ASSERT_FALSE(tray.menu()->actions().isEmpty());
  EXPECT_EQ(tray.menu()->actions().front()->text(), QStringLiteral("Anzeigen"));
}

TEST_F(TrayServiceTest, releases_and_other_items_leave_the_window_alone) {
  const std::vector<std::pair<QString, QString>> ignored{
      {"leftMouseUp", ""}, {"rightMouseUp", ""}, {"menuItemClick", "quit"}};
  for (const auto& [event, key] : ignored) {
    window_.hide();
    window_.setPosition(5, 5);
    tray_.handle_event(event, key);
    EXPECT_FALSE(window_.isVisible()) << event.toStdString();
    EXPECT_EQ(window_.position(), QPoint(5, 5)) << event.toStdString();
  }
}

TEST_F(TrayServiceTest, bringing_the_app_forward_keeps_it_on_top_for_half_a_second) {
  window_.show();
  window_.setWindowState(Qt::WindowMinimized);
  bool on_top_meanwhile = false;
  QTimer::singleShot(250, &window_, [&] {
    on_top_meanwhile = window_.flags().testFlag(Qt::WindowStaysOnTopHint);
  });
  QCoro::waitFor(tray_.bringAppToForeground());
  EXPECT_TRUE(on_top_meanwhile);
  EXPECT_FALSE(window_.flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(window_.windowStates().testFlag(Qt::WindowMinimized));
}

}  // namespace
}  // namespace app::services
