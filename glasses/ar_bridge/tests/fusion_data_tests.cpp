#include "glasses/ar_bridge/fusion_data.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glasses/ar_bridge/tests/test_support.h"
#include "glasses/ar_bridge/virtual_glasses.h"
#include "shared/common_kox/json/json.h"

namespace ar_bridge {
namespace {

namespace ev = ar_driver_utils::fusion_event;
namespace ge = glasses_drivers::glasses_event;
namespace imu = ar_driver_utils::imu_filter;
using ar_driver_utils::FusionEvent;
using testing::LogCapture;
using testing::TempFolder;

constexpr float kDegree = 0.017453292f;

float angle_between(const glm::quat& a, const glm::quat& b) {
  return 2.0f *
         std::acos(std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)))));
}

// A fusion state on a virtual clock, with the events it sends collected.
class Fusion {
 public:
  explicit Fusion(ar_driver_utils::ImuFilterType filter = imu::Plain{},
                  std::optional<float> pitch = std::nullopt, std::string key = "Fake_AB12",
                  std::optional<std::string> legacy = std::string("Fake"),
                  std::optional<std::filesystem::path> folder = std::nullopt) {
    auto [tx, rx] = common_kox::make_channel<FusionEvent>(1'000'000);
    events_ = std::move(rx);
    fusion = std::make_unique<FusionData>(key, legacy, pitch, std::move(tx),
                                          folder ? *folder : storage.path(), filter,
                                          [this] { return now_ms; });
  }

  std::vector<FusionEvent> take() {
    std::vector<FusionEvent> out;
    while (auto e = events_.try_receive()) out.push_back(std::move(*e));
    return out;
  }
  std::vector<glm::quat> orientations() {
    std::vector<glm::quat> out;
    for (const auto& e : take()) {
      if (const auto* u = std::get_if<ev::UpdateImu>(&e)) out.push_back(from_xyzw(u->orientation));
    }
    return out;
  }
  void sample(std::uint64_t t_us, glasses_drivers::Vec3 gyro,
              glasses_drivers::Vec3 accel = {0, 0, 9.81f},
              std::optional<glasses_drivers::Vec3> mag = std::nullopt) {
    fusion->handle_imu_event(ge::AccGyro{accel, gyro, mag, t_us, std::nullopt});
  }
  void quat(const glm::quat& q, std::optional<glasses_drivers::Vec3> position = std::nullopt) {
    fusion->handle_imu_event(ge::Quat{q.w, q.x, q.y, q.z, position});
  }

  TempFolder storage;
  std::uint64_t now_ms = 1'000'000;
  std::unique_ptr<FusionData> fusion;

 private:
  common_kox::Receiver<FusionEvent> events_;
};

TEST(FusionData, a_pitch_adjustment_is_a_rotation_about_x_and_is_logged) {
  LogCapture logs;
  Fusion f(imu::Plain{}, -35.0f, "XREAL OnePro");
  ASSERT_TRUE(f.fusion->pitch_adjustment());
  const glm::quat p = *f.fusion->pitch_adjustment();
  EXPECT_NEAR(p.x, -0.3007f, 1e-4f);
  EXPECT_NEAR(p.w, 0.9537f, 1e-4f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_TRUE(logs.has("ar_bridge::fusion_data", "info|Pitch adjustment for XREAL OnePro: -35"));
  Fusion g(imu::Plain{}, -8.5f, "K");
  EXPECT_TRUE(logs.has("ar_bridge::fusion_data", "info|Pitch adjustment for K: -8.5"));
  // The first output is the adjusted orientation.
  f.quat(glm::quat(1, 0, 0, 0));
  const auto out = f.orientations();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_LT(angle_between(out[0], p), 1e-6f);
}

TEST(FusionData, sample_gaps_decide_what_is_fused) {
  Fusion f;
  f.sample(1000, {0, 0, 1});
  EXPECT_TRUE(f.orientations().empty());  // the first sample only sets the timestamp
  f.sample(1000, {0, 0, 1});              // same timestamp: fused over 10 ms
  auto out = f.orientations();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_LT(angle_between(out[0], ry(0.01f)), 1e-5f);
  f.sample(251'000, {0, 0, 1});  // a quarter second later: not fused
  EXPECT_TRUE(f.orientations().empty());
  f.sample(252'000, {0, 0, 1});  // the next one is
  EXPECT_EQ(f.orientations().size(), 1u);
  f.sample(252'500, {NAN, 0, 0});  // not a number: nothing, and the filter is unharmed
  EXPECT_TRUE(f.orientations().empty());
  f.sample(253'500, {0, 0, 0});
  out = f.orientations();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(std::isnan(out[0].w));
}

TEST(FusionData, outputs_after_the_first_move_eighteen_percent_of_the_way) {
  Fusion f;
  f.quat(glm::quat(1, 0, 0, 0));
  f.quat(ry(1.0f));
  f.quat(ry(1.0f));
  const auto out = f.orientations();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_LT(angle_between(out[0], glm::quat(1, 0, 0, 0)), 1e-6f);
  EXPECT_LT(angle_between(out[1], ry(0.18f)), 1e-4f);
  EXPECT_LT(angle_between(out[2], ry(0.18f + 0.82f * 0.18f)), 1e-4f);
}

TEST(FusionData, recenter_centres_the_view_for_every_kind_of_device) {
  struct Case {
    std::string name;
    std::optional<float> pitch;
    bool angles;  // the device reports yaw, pitch and roll instead of quaternions
  };
  for (const Case& c : {Case{"plain", std::nullopt, false}, Case{"pitched", -35.0f, false},
                        Case{"pitched angles", 15.0f, true}}) {
    SCOPED_TRACE(c.name);
    Fusion f(imu::Plain{}, c.pitch);
    const auto feed = [&] {
      if (c.angles) {
        f.fusion->handle_imu_event(ge::YawPitchRoll{0.6f, -0.2f, 0.1f});
      } else {
        f.quat(from_euler_yxz(0.6f, -0.2f, 0.1f), glasses_drivers::Vec3{1, 2, 3});
      }
    };
    for (int i = 0; i < 5; ++i) feed();
    f.take();
    f.fusion->recenter();
    auto events = f.take();
    ASSERT_EQ(events.size(), 1u);
    const auto& now = std::get<ev::UpdateImu>(events[0]);
    EXPECT_EQ(now.orientation, (std::array<float, 4>{0, 0, 0, 1}));
    if (!c.angles) {
      EXPECT_EQ(now.position, (std::array<float, 3>{1, 2, 3}));
    }
    for (int i = 0; i < 100; ++i) feed();
    const auto out = f.orientations();
    EXPECT_LT(angle_between(out.back(), glm::quat(1, 0, 0, 0)), 1e-3f);
  }
}

// The virtual glasses on the desk for a simulated minute, with every filter, before and after a
// calibration on them: the view stays where it was, and a still pose is not sent at every sample.
TEST(FusionData, the_virtual_glasses_stand_still) {
  const ar_driver_utils::ImuFilterType filters[] = {imu::Plain{}, imu::Madgwick{0.025},
                                                    imu::Mahony{0.5, 0.0},
                                                    imu::FusionAhrs{0.5f, 2000.0f, 10.0f, 20.0f}};
  constexpr std::uint64_t kMinute = 6000;  // samples at 100 Hz
  for (const auto& filter : filters) {
    for (const bool calibrated : {false, true}) {
      SCOPED_TRACE(filter.to_json().value_or("?") + (calibrated ? " calibrated" : ""));
      Fusion f(filter);
      f.fusion->set_quiet_repeats(true);  // as the bridge sets it for the virtual glasses
      std::uint64_t n = 0;
      const auto feed = [&](std::uint64_t samples) {
        for (std::uint64_t i = 0; i < samples; ++i) {
          f.fusion->handle_imu_event(VirtualGlasses::sample(++n));
          f.now_ms += 10;
        }
      };
      if (calibrated) {
        f.fusion->start_calibration();
        feed(600);
        ASSERT_TRUE(f.fusion->is_calibrated());
      }
      feed(100);
      const auto settled = f.orientations();
      ASSERT_FALSE(settled.empty());
      feed(kMinute);
      const auto minute = f.orientations();
      EXPECT_LE(minute.size(), 61u);  // about one a second
      float turned = 0.0f;
      for (const auto& q : minute) turned = std::max(turned, angle_between(q, settled.back()));
      EXPECT_LT(turned, 0.1f * kDegree);
    }
  }
}

// Samples 1 ms apart on the virtual clock, the gyroscope slowly varying around `bias`.
void feed_still(Fusion& f, int count, glm::vec3 bias, std::uint64_t& t_us,
                std::uint64_t step_us = 1000) {
  for (int i = 0; i < count; ++i) {
    t_us += step_us;
    f.now_ms += step_us / 1000;
    const float wobble = 0.001f * static_cast<float>(i % 7);
    f.sample(t_us, {bias.x + wobble, bias.y, bias.z}, {0.1f, 0.2f, 9.8f + wobble},
             glasses_drivers::Vec3{1, 0, wobble});
  }
}

TEST(Calibration, a_run_at_one_kilohertz_measures_the_last_hundred_samples_and_is_saved) {
  Fusion f;
  std::uint64_t t = 0;
  f.fusion->start_calibration();
  auto started = f.take();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], FusionEvent{ev::CalibrationStarted{true}});

  const glm::vec3 bias(0.02f, -0.01f, 0.03f);
  feed_still(f, 5000, bias, t);
  std::vector<float> progress;
  std::vector<FusionEvent> tail;
  for (auto& e : f.take()) {
    if (const auto* p = std::get_if<ev::CalibrationProgress>(&e)) progress.push_back(p->progress);
    if (!e.is<ev::UpdateImu>()) tail.push_back(e);
  }
  ASSERT_EQ(progress.size(), 5000u);
  EXPECT_NEAR(progress[1] - progress[0], 0.0002f, 1e-6f);
  EXPECT_EQ(progress.back(), 1.0f);
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail[tail.size() - 2], FusionEvent{ev::CalibrationStarted{false}});
  EXPECT_EQ(tail.back(), FusionEvent{ev::Calibrated{true}});
  EXPECT_FALSE(f.fusion->calibrating());

  // The means of the last 100 samples: the wobble of i % 7 over i = 4900..4999.
  float wobble = 0.0f;
  for (int i = 4900; i < 5000; ++i) wobble += 0.001f * static_cast<float>(i % 7);
  wobble /= 100.0f;
  const CalibrationData& data = f.fusion->calibration().get();
  EXPECT_NEAR(data.gyro_bias.x, bias.x + wobble, 1e-6f);
  EXPECT_NEAR(data.gyro_bias.z, bias.z, 1e-6f);
  EXPECT_NEAR(data.accel_bias.z, 9.8f + wobble, 1e-5f);
  EXPECT_NEAR(data.mag_bias.x, 1.0f, 1e-6f);
  EXPECT_EQ(data.quat_bias, glm::quat(1, 0, 0, 0));  // no device orientations came
  auto stored = common_kox::json::from_json<CalibrationData>(
      f.storage.read("calibration_data_fake_ab12.json"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, data);

  // From now on the bias is taken off: a still head stays still.
  for (int i = 0; i < 2000; ++i) {
    t += 1000;
    f.sample(t, {data.gyro_bias.x, data.gyro_bias.y, data.gyro_bias.z});
  }
  EXPECT_LT(angle_between(f.orientations().back(), glm::quat(1, 0, 0, 0)), 1e-4f);
}

TEST(Calibration, too_few_samples_measure_nothing_and_are_not_reported_as_calibrated) {
  Fusion f;
  std::uint64_t t = 0;
  f.fusion->start_calibration();
  feed_still(f, 45, glm::vec3(0.02f), t, 125'000);  // 8 Hz for a little over 5 s
  const auto events = f.take();
  EXPECT_EQ(events.back(), FusionEvent{ev::Calibrated{false}});
  EXPECT_EQ(f.fusion->calibration().get(), CalibrationData{});
}

TEST(Calibration, stop_keeps_the_biases_and_a_restart_starts_with_empty_windows) {
  Fusion f;
  std::uint64_t t = 0;
  f.fusion->start_calibration();
  feed_still(f, 3000, glm::vec3(5.0f), t);
  f.fusion->stop_calibration();
  EXPECT_EQ(f.take().back(), FusionEvent{ev::CalibrationStarted{false}});
  f.fusion->start_calibration();
  feed_still(f, 5000, glm::vec3(0.0f), t);
  EXPECT_LT(f.fusion->calibration().get().gyro_bias.y, 0.01f);  // nothing of the first run
  f.take();
  // Two starts in a row: two announcements, the second start time wins.
  f.fusion->start_calibration();
  f.now_ms += 4000;
  f.fusion->start_calibration();
  feed_still(f, 1, glm::vec3(0.0f), t);
  std::vector<FusionEvent> announced;
  float last_progress = -1;
  for (auto& e : f.take()) {
    if (e.is<ev::CalibrationStarted>()) announced.push_back(e);
    if (const auto* p = std::get_if<ev::CalibrationProgress>(&e)) last_progress = p->progress;
  }
  EXPECT_EQ(announced.size(), 2u);
  EXPECT_NEAR(last_progress, 0.0002f, 1e-6f);
}

TEST(Calibration, reset_zeroes_everything_ends_a_running_run_and_reports_not_calibrated) {
  Fusion f;
  f.storage.write(
      "calibration_data_fake_ab12.json",
      R"({"gyro_bias":[0.1,0,0],"accel_bias":[0,0,0],"mag_bias":[0,0,0],"quat_bias":[0,0,0.1,0.99]})");
  Fusion g(imu::Plain{}, std::nullopt, "Fake_AB12", std::string("Fake"), f.storage.path());
  ASSERT_TRUE(g.fusion->is_calibrated());
  g.fusion->start_calibration();
  g.take();
  g.fusion->reset_calibration();
  EXPECT_EQ(g.take(),
            (std::vector<FusionEvent>{ev::CalibrationStarted{false}, ev::Calibrated{false}}));
  EXPECT_FALSE(g.fusion->calibrating());
  EXPECT_FALSE(g.fusion->is_calibrated());
  // At the next connection the glasses still count as not calibrated.
  Fusion h(imu::Plain{}, std::nullopt, "Fake_AB12", std::nullopt, f.storage.path());
  EXPECT_FALSE(h.fusion->is_calibrated());
  // A reset while idle sends only the outcome.
  h.fusion->reset_calibration();
  EXPECT_EQ(h.take(), (std::vector<FusionEvent>{ev::Calibrated{false}}));
}

TEST(Calibration, device_orientations_fill_the_quaternion_window) {
  Fusion f;
  f.fusion->start_calibration();
  const glm::quat held = from_euler_yxz(0.1f, 0.0f, 0.0f);
  for (int i = 0; i < 60; ++i) {
    f.now_ms += 100;
    f.quat(held);
  }
  EXPECT_FALSE(f.fusion->calibrating());
  EXPECT_LT(angle_between(f.fusion->calibration().get().quat_bias, held), 1e-5f);
  EXPECT_TRUE(f.fusion->is_calibrated());
  // Yaw-pitch-roll events give no progress.
  f.fusion->start_calibration();
  f.take();
  f.fusion->handle_imu_event(ge::YawPitchRoll{0.1f, 0, 0});
  for (const auto& e : f.take()) EXPECT_FALSE(e.is<ev::CalibrationProgress>());
}

TEST(Calibration, without_a_usable_storage_folder_the_run_changes_nothing) {
  TempFolder folder;
  folder.write("plain", "x");
  Fusion f(imu::Plain{}, std::nullopt, "Fake", std::nullopt, folder.path() / "plain" / "storage");
  EXPECT_FALSE(f.fusion->calibration().loaded());
  std::uint64_t t = 0;
  f.fusion->start_calibration();
  feed_still(f, 5000, glm::vec3(0.5f), t);
  EXPECT_EQ(f.take().back(), FusionEvent{ev::Calibrated{false}});
  // No bias is taken off.
  f.sample(t + 1000, {0, 0, 1});
  EXPECT_EQ(f.orientations().size(), 1u);
}

}  // namespace
}  // namespace ar_bridge
