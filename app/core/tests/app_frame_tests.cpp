// The close of the window: it is refused by the window itself, then hidden, the renderer stop is
// started, the virtual displays are removed when there are any, and the program ends in every
// case.
#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>

#include <gtest/gtest.h>
#include <QCoro/QCoroTimer>

#include "app/core/app_frame.h"
#include "app/core/program_restart.h"
#include "app/core/window_manager.h"
#include "shared/test_support/eventually.h"

namespace app::core {
namespace {

using Ids = Result<std::set<std::uint32_t>>;

struct Recorder {
  Ids ids = std::set<std::uint32_t>{};
  Result<void> removal = {};
  int stops = 0;
  int id_queries = 0;
  int removals = 0;
  bool shown_during_cleanup = true;

  CloseServices services(QQuickWindow& window) {
    return {[this] { ++stops; },
            [this, &window]() -> QCoro::Task<Ids> {
              ++id_queries;
              shown_during_cleanup = window.isVisible();
              co_return ids;
            },
            [this]() -> QCoro::Task<Result<void>> {
              ++removals;
              co_return removal;
            }};
  }
};

class AppFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { WindowManager::shared().attach(&window_); }
  void TearDown() override { WindowManager::shared().attach(nullptr); }

  // Requests the close as the close box does and waits for the frame to end the program.
  int close_and_wait() {
    window_.show();
    QTimer::singleShot(0, &window_, [this] { window_.close(); });
    return QCoreApplication::exec();
  }

  QQuickWindow window_;
  Recorder recorder_;
};

TEST_F(AppFrameTest, closing_without_virtual_displays_hides_stops_and_ends) {
  AppFrame frame(WindowManager::shared(), recorder_.services(window_));
  frame.start();
  EXPECT_EQ(close_and_wait(), 0);
  EXPECT_FALSE(recorder_.shown_during_cleanup);
  EXPECT_EQ(recorder_.stops, 1);
  EXPECT_EQ(recorder_.id_queries, 1);
  EXPECT_EQ(recorder_.removals, 0);
}

TEST_F(AppFrameTest, a_restart_ends_the_program_through_the_same_close) {
  recorder_.ids = std::set<std::uint32_t>{3};
  AppFrame frame(WindowManager::shared(), recorder_.services(window_));
  frame.start();
  window_.show();
  QTimer::singleShot(0, &window_,
                     [] { ProgramRestart::shared().request("/opt/orvelxr/bin/orvelxr"); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_EQ(recorder_.stops, 1);
  EXPECT_EQ(recorder_.removals, 1);
  EXPECT_EQ(ProgramRestart::shared().requested(), "/opt/orvelxr/bin/orvelxr");
  ProgramRestart::shared().clear();
}

TEST_F(AppFrameTest, closing_with_two_virtual_displays_removes_them_before_the_end) {
  recorder_.ids = std::set<std::uint32_t>{3, 4};
  AppFrame frame(WindowManager::shared(), recorder_.services(window_));
  frame.start();
  EXPECT_EQ(close_and_wait(), 0);
  EXPECT_EQ(recorder_.removals, 1);
}

TEST_F(AppFrameTest, a_failed_cleanup_is_logged_and_the_program_ends_all_the_same) {
  for (const bool ids_fail : {true, false}) {
    Recorder recorder;
    recorder.ids = std::set<std::uint32_t>{1};
    if (ids_fail) {
      recorder.ids = fail(ErrorKind::Failed, QStringLiteral("driver gone"));
    } else {
      recorder.removal = fail(ErrorKind::Failed, QStringLiteral("cannot remove"));
    }
    // The end of the last close let the window go.
    WindowManager::shared().attach(&window_);
    AppFrame frame(WindowManager::shared(), recorder.services(window_));
    frame.start();
    EXPECT_EQ(close_and_wait(), 0) << ids_fail;
    EXPECT_EQ(recorder.removals, ids_fail ? 0 : 1);
  }
}

TEST_F(AppFrameTest, a_cleanup_that_never_ends_does_not_keep_the_program) {
  CloseServices services = recorder_.services(window_);
  QTimer* hanging = nullptr;
  services.virtual_display_ids = [&hanging]() -> QCoro::Task<Ids> {
    QTimer never;
    hanging = &never;
    never.start(std::chrono::hours(1));
    co_await never;
    hanging = nullptr;
    co_return std::set<std::uint32_t>{};
  };
  AppFrame frame(WindowManager::shared(), services, std::chrono::milliseconds(50));
  frame.start();
  EXPECT_EQ(close_and_wait(), 0);
  EXPECT_EQ(recorder_.stops, 1);

  // The clean-up ends before the test does, so that nothing of it is left suspended.
  ASSERT_NE(hanging, nullptr);
  hanging->start(0);
  EXPECT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return hanging == nullptr;
  }));
}

}  // namespace
}  // namespace app::core
