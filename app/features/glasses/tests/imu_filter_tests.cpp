#include "app/features/glasses/imu_filter_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <cmath>

#include "app/core/dialogs/presenters.h"

namespace app::features::glasses {
namespace {

namespace filter = ar_driver_utils::imu_filter;
using ar_driver_utils::ImuFilterType;
using K = ImuFilterController::Kind;

class ImuFilterChoice : public ::testing::Test {
 protected:
  ImuFilterChoice() { ui().setHost(&host); }
  ~ImuFilterChoice() override {
    while (ui().messages()->showing()) ui().messages()->dismiss();
    ui().setHost(nullptr);
  }
  static core::dialogs::Presenters& ui() { return core::dialogs::Presenters::shared(); }
  bool showing(core::dialogs::MessageKind kind, const QString& text) {
    return ui().messages()->isCurrentMessageDisplayed(kind, text);
  }

  ImuFilterLinks links() {
    ImuFilterLinks l;
    l.load = [this]() -> QCoro::Task<std::optional<ImuFilterType>> {
      if (slow) co_await later();
      co_return saved;
    };
    l.store = [this](ImuFilterType f) -> QCoro::Task<core::Result<void>> {
      if (slow) co_await later();
      stored.push_back(f);
      if (store_error) co_return core::fail(core::ErrorKind::Failed, *store_error);
      co_return core::Result<void>{};
    };
    l.send = [this](ipc_messages::ServerMessage m) -> QCoro::Task<void> {
      sent.push_back(std::move(m));
      co_return;
    };
    return l;
  }

  // An answer on a later turn of the event loop.
  static QCoro::Task<void> later() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
  }

  QObject host;
  bool slow = false;
  std::optional<ImuFilterType> saved;
  std::optional<QString> store_error;
  std::vector<ImuFilterType> stored;
  std::vector<ipc_messages::ServerMessage> sent;
};

TEST_F(ImuFilterChoice, a_stored_filter_opens_with_its_values_clamped_into_the_slider_ranges) {
  struct Case {
    const char* name;
    std::optional<ImuFilterType> saved;
    int kind;
    double beta, kp, ki, gain, gyro, accel, mag;
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"nothing stored", std::nullopt, K::FusionAhrs, 0.025, 0.5, 0.0, 0.5, 0.0, 10.0, 20.0},
      {"plain", filter::Plain{}, K::Plain, 0.025, 0.5, 0.0, 0.5, 0.0, 10.0, 20.0},
      {"madgwick above its range", filter::Madgwick{0.5}, K::Madgwick, 0.2, 0.5, 0.0, 0.5, 0.0,
       10.0, 20.0},
      {"madgwick below its range", filter::Madgwick{0.001}, K::Madgwick, 0.01, 0.5, 0.0, 0.5, 0.0,
       10.0, 20.0},
      {"mahony below and above", filter::Mahony{0.05, 0.9}, K::Mahony, 0.025, 0.1, 0.2, 0.5, 0.0,
       10.0, 20.0},
      {"mahony inside", filter::Mahony{1.5, 0.1}, K::Mahony, 0.025, 1.5, 0.1, 0.5, 0.0, 10.0, 20.0},
      {"fusion out of every range", filter::FusionAhrs{5.0f, -1.0f, 120.0f, -3.0f}, K::FusionAhrs,
       0.025, 0.5, 0.0, 1.0, 0.0, 90.0, 0.0},
      {"fusion gyro above 2000", filter::FusionAhrs{0.05f, 4000.0f, 45.0f, 30.0f}, K::FusionAhrs,
       0.025, 0.5, 0.0, 0.1, 2000.0, 45.0, 30.0},
      {"a value that is not a number takes its default", filter::Madgwick{nan}, K::Madgwick, 0.025,
       0.5, 0.0, 0.5, 0.0, 10.0, 20.0},
  };
  for (const auto& c : cases) {
    saved = c.saved;
    ImuFilterController choice(links());
    ASSERT_FALSE(choice.loading()) << c.name;
    EXPECT_EQ(choice.selectedKind(), c.kind) << c.name;
    const auto value = [&](const char* p) { return choice.property(p).toDouble(); };
    EXPECT_NEAR(value("beta"), c.beta, 1e-6) << c.name;
    EXPECT_NEAR(value("kp"), c.kp, 1e-6) << c.name;
    EXPECT_NEAR(value("ki"), c.ki, 1e-6) << c.name;
    EXPECT_NEAR(value("gain"), c.gain, 1e-6) << c.name;
    EXPECT_NEAR(value("gyroRange"), c.gyro, 1e-6) << c.name;
    EXPECT_NEAR(value("accelRejection"), c.accel, 1e-6) << c.name;
    EXPECT_NEAR(value("magRejection"), c.mag, 1e-6) << c.name;
  }
}

TEST_F(ImuFilterChoice, apply_stores_then_sends_the_chosen_filter_and_says_so) {
  ImuFilterController choice(links());
  choice.select(K::Plain);
  QCoro::waitFor(choice.applied());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], ImuFilterType(filter::Plain{}));
  ASSERT_EQ(sent.size(), 1u);
  const auto& command = std::get<ipc_messages::server_message::GlassesCommand>(sent[0]).command;
  EXPECT_EQ(std::get<ar_driver_utils::fusion_command::SetImuFilter>(command).filter,
            ImuFilterType(filter::Plain{}));
  EXPECT_TRUE(showing(core::dialogs::MessageKind::Success, "Head tracking updated"));
}

TEST_F(ImuFilterChoice, a_failed_store_is_shown_and_nothing_is_sent) {
  store_error = "the settings file cannot be written";
  ImuFilterController choice(links());
  QCoro::waitFor(choice.applied());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(showing(core::dialogs::MessageKind::Error,
                      "Failed to apply filter: the settings file cannot be written"));
}

TEST_F(ImuFilterChoice, each_kind_keeps_its_values_and_reset_touches_only_its_own) {
  ImuFilterController choice(links());
  choice.select(K::Mahony);
  choice.setProperty("kp", 1.2);
  choice.setProperty("ki", 0.05);
  choice.select(K::Madgwick);
  choice.setProperty("beta", 0.15);
  choice.select(K::Mahony);
  EXPECT_EQ(choice.currentFilter(), ImuFilterType(filter::Mahony{1.2, 0.05}));
  choice.resetValuesForKind(K::Madgwick);
  EXPECT_EQ(choice.property("beta").toDouble(), 0.025);
  EXPECT_EQ(choice.property("kp").toDouble(), 1.2);
  choice.select(K::FusionAhrs);
  choice.setProperty("gain", 0.8);
  EXPECT_EQ(choice.currentFilter(), ImuFilterType(filter::FusionAhrs{0.8f, 0.0f, 10.0f, 20.0f}));
  EXPECT_TRUE(stored.empty() && sent.empty()) << "nothing leaves the screen before Apply";
}

TEST_F(ImuFilterChoice, apply_finishes_after_the_screen_has_closed) {
  slow = true;
  saved = filter::Madgwick{0.1};
  // Closed before the stored choice arrived: nothing is adopted, nothing breaks.
  std::make_unique<ImuFilterController>(links()).reset();
  auto choice = std::make_unique<ImuFilterController>(links());
  auto task = choice->applied();
  choice.reset();
  QCoro::waitFor(std::move(task));
  EXPECT_EQ(stored.size(), 1u);
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace app::features::glasses
