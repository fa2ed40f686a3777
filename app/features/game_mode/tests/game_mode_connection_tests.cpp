#include "app/features/game_mode/game_mode_connection_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/testing/fake_glasses_renderer.h"

namespace app::features::game_mode {
namespace {

using app::testing::FakeGlassesRenderer;
namespace fe = ar_driver_utils::fusion_event;
namespace fc = ar_driver_utils::fusion_command;

class Connection : public ::testing::Test {
 protected:
  std::unique_ptr<GameModeConnectionController> open_screen() {
    GameModeConnectionController::Links links;
    links.renderer = renderer_;
    links.presentError = [this](const QString& text) { errors_.push_back(text); };
    links.showProgress = [this]() -> std::function<void()> {
      ++progress_shown_;
      return [this] { ++progress_closed_; };
    };
    links.afterFrame = [this](std::function<void()> step) { frame_.push_back(std::move(step)); };
    PoseHandler handler{"steamVR", "SteamVR", "gamepad", services::ArServerType::udp,
                        services::NetworkProtocolConfig{"127.0.0.1", 4300}};
    auto screen = std::make_unique<GameModeConnectionController>(
        links, services::native::ArDevice{}, handler);
    QObject::connect(screen.get(), &GameModeConnectionController::closeRequested,
                     [this] { ++closes_; });
    screen->open();
    return screen;
  }
  void next_frame() {
    auto steps = std::exchange(frame_, {});
    for (auto& step : steps) step();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<FakeGlassesRenderer> renderer_ = std::make_shared<FakeGlassesRenderer>();
  std::vector<std::function<void()>> frame_;
  std::vector<QString> errors_;
  int progress_shown_ = 0;
  int progress_closed_ = 0;
  int closes_ = 0;
};

TEST_F(Connection, the_renderer_starts_after_the_first_frame_in_the_handlers_mode) {
  auto screen = open_screen();
  EXPECT_TRUE(renderer_->starts.empty());
  next_frame();
  ASSERT_EQ(renderer_->starts.size(), 1u);
  EXPECT_EQ(renderer_->starts[0].feature, "steamVR");
  EXPECT_EQ(services::getArgs(renderer_->starts[0].args),
            (QStringList{"--host", "127.0.0.1", "--port", "4300"}));
  EXPECT_EQ(progress_shown_, 1);
  EXPECT_EQ(progress_closed_, 1);
}

TEST_F(Connection, a_start_under_way_is_not_started_again) {
  renderer_->starting = true;
  auto screen = open_screen();
  next_frame();
  EXPECT_TRUE(renderer_->starts.empty());
  EXPECT_EQ(progress_shown_, 0);
  EXPECT_EQ(screen->connectingTextKey(), "gameModeConnectingServer");
}

TEST_F(Connection, events_drive_the_panels_from_waiting_to_calibrated) {
  auto screen = open_screen();
  renderer_->setConnected(true);
  EXPECT_FALSE(screen->ready());
  EXPECT_EQ(screen->connectingTextKey(), "gameModeWaitingGlasses");
  renderer_->push(ar_driver_utils::FusionEvent{fe::GlassConnected{"XREAL One"}});
  EXPECT_TRUE(screen->ready());
  renderer_->push(ar_driver_utils::FusionEvent{fe::CalibrationStarted{true}});
  EXPECT_FALSE(screen->calibrating()) << "no progress yet";
  renderer_->push(ar_driver_utils::FusionEvent{fe::CalibrationProgress{0.999f}});
  EXPECT_TRUE(screen->calibrating());
  EXPECT_EQ(screen->progressPercent(), 99);
  renderer_->push(ar_driver_utils::FusionEvent{fe::Calibrated{true}});
  EXPECT_TRUE(screen->calibrating()) << "until the calibration ends";
  EXPECT_TRUE(screen->calibrated());
  renderer_->push(ar_driver_utils::FusionEvent{fe::CalibrationStarted{false}});
  EXPECT_FALSE(screen->calibrating());
  renderer_->push(ar_driver_utils::FusionEvent{fe::GlassDisconnected{"XREAL One"}});
  EXPECT_FALSE(screen->ready());
  EXPECT_EQ(screen->connectingTextKey(), "gameModeWaitingGlasses");
  renderer_->push(ar_driver_utils::FusionEvent{fe::Error{"USB gone"}});
  EXPECT_EQ(errors_, (std::vector<QString>{"Error: USB gone \nTry restarting the app"}));
}

TEST_F(Connection, a_link_that_drops_after_the_glasses_closes_the_screen_once) {
  auto screen = open_screen();
  renderer_->setConnected(true);
  renderer_->setConnected(false);
  EXPECT_EQ(closes_, 0) << "no glasses were seen yet";
  renderer_->setConnected(true);
  renderer_->push(ar_driver_utils::FusionEvent{fe::GlassConnected{"XREAL One"}});
  renderer_->setConnected(false);
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(screen->watching());
  next_frame();
  EXPECT_EQ(errors_, (std::vector<QString>{"Glasses server disconnected, try restarting the app"}));
  renderer_->setConnected(false);
  EXPECT_EQ(closes_, 1);
}

TEST_F(Connection, stop_and_leaving_stop_the_renderer_without_an_error) {
  auto screen = open_screen();
  renderer_->setConnected(true);
  renderer_->push(ar_driver_utils::FusionEvent{fe::GlassConnected{"XREAL One"}});
  screen->_stopHandler();
  QCoreApplication::processEvents();
  EXPECT_EQ(closes_, 1);
  EXPECT_GE(renderer_->stops, 1);
  screen.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(renderer_->stops, 2);
  EXPECT_EQ(renderer_->liveListeners(), 0);
  next_frame();
  EXPECT_TRUE(errors_.empty());
}

TEST_F(Connection, buttons_and_the_recenter_hotkey_send_glasses_commands) {
  auto screen = open_screen();
  screen->startCalibration();
  screen->stopCalibration();
  screen->resetCalibration();
  screen->_onHotKeyAction(common_kox::data::HotKeyAction::Recenter);
  screen->_onHotKeyAction(common_kox::data::HotKeyAction::ManageApps);
  const auto commands = renderer_->commands();
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<fc::StartCalibration>(commands[0]));
  EXPECT_TRUE(std::holds_alternative<fc::StopCalibration>(commands[1]));
  EXPECT_TRUE(std::holds_alternative<fc::ResetCalibration>(commands[2]));
  EXPECT_TRUE(std::holds_alternative<fc::Recenter>(commands[3]));
}

TEST(PoseHandlers, the_qml_form_of_a_handler_reads_back) {
  const PoseHandler mouse{"mouseControl", "Mouse Handler", "mouse", services::ArServerType::mouse,
                          services::MouseEventHandlerConfig{1500.5, true}};
  const auto back = poseHandlerFromMap(poseHandlerMap(mouse));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->serverType, services::ArServerType::mouse);
  EXPECT_EQ(services::getArgs(back->serverArgs),
            (QStringList{"--sensitivity", "1500.5", "--invert", "true"}));
  EXPECT_FALSE(poseHandlerFromMap({{"serverType", "monado"}}));
}

}  // namespace
}  // namespace app::features::game_mode
