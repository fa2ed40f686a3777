// The INAIR drivers: opening both generations, raw samples and orientation quaternions.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/inair/inair.h"
#include "glasses/glasses_drivers/tests/test_support.h"

namespace glasses_drivers::inair {
namespace {

using Bytes = std::vector<std::uint8_t>;
using hidapi_wrapper::fake::Reply;
using namespace glasses_event;

Bytes raw_report(std::uint8_t counter, std::int16_t ax, std::int16_t ay, std::int16_t gy) {
  Bytes r(64, 0);
  r[0] = 0x20;
  r[9] = counter;
  auto put = [&](std::size_t at, std::int16_t v) {
    r[at] = static_cast<std::uint8_t>(v);
    r[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
  };
  put(30, ax);
  put(28, ay);
  put(34, gy);
  return r;
}

Bytes quat_report(std::uint8_t counter, std::uint32_t tick, float a, float b, float c, float d) {
  Bytes r(64, 0);
  r[0] = 0x20;
  r[13] = counter;
  for (int i = 0; i < 4; ++i) r[16 + i] = static_cast<std::uint8_t>(tick >> (8 * i));
  const float v[4] = {a, b, c, d};
  for (int k = 0; k < 4; ++k) std::memcpy(&r[28 + 4 * k], &v[k], 4);
  return r;
}

Bytes firmware_reply(std::uint8_t scale_byte) {
  Bytes r(64, 0);
  r[0] = 0x40;
  r[8] = 0x08;
  r[10] = 0x01;
  r[51] = scale_byte;
  return r;
}

class InairTest : public test_support::FakeHidTest {
 protected:
  void TearDown() override { reset_driver_shutdown_flag(); }
  std::shared_ptr<hidapi_wrapper::fake::FakeHidDevice> add_with_serial(
      std::uint16_t product, std::int32_t interface, std::optional<std::string> serial) {
    return backend_->add_device(hidapi_wrapper::fake::device_info(
        0x0483, product, interface, "/dev/hidraw" + std::to_string(next_path_++), std::nullopt,
        std::move(serial)));
  }
};

TEST_F(InairTest, gen2_opens_with_firmware_scale_and_streams) {
  add_with_serial(0x8003, 0, "skip");  // not the IMU interface
  auto imu = add_with_serial(0x8003, 3, "IN2P-1");
  const auto query = command_report(0x08, 0);
  imu->on_write(Bytes(query.begin(), query.end()), {{Bytes(64, 0)}, {firmware_reply(0x61)}});
  auto opened = open_inair_driver();
  ASSERT_TRUE(opened) << opened.error().display();
  auto& d = **opened;
  EXPECT_EQ(d.model_name(), "INAIR 2 Pro");
  EXPECT_EQ(d.gyro_scale(), kGyroScale61);
  EXPECT_EQ(d.serial_number().wait(), std::string("IN2P-1"));
  const auto on = command_report(0x0C, 0x1F);
  EXPECT_EQ(imu->written().back(), Bytes(on.begin(), on.end()));
  EXPECT_EQ(imu->blocking_mode(), true);

  Bytes prefixed = raw_report(10, 16384, 0, 0);
  prefixed.insert(prefixed.begin(), 0x00);
  imu->queue_input(prefixed);                 // 65 bytes with a report number
  imu->queue_input(raw_report(10, 0, 0, 0));  // repeat
  imu->queue_input(Bytes(63, 0x20));          // wrong length
  imu->queue_input(raw_report(11, 0, 100, 10));
  imu->queue_input(raw_report(14, 0, 0, 0));
  std::vector<AccGyro> samples;
  for (int i = 0; i < 3; ++i) {
    auto e = d.read_event().wait();
    ASSERT_TRUE(e) << e.error().display();
    samples.push_back(std::get<AccGyro>(*e));
  }
  EXPECT_EQ(samples[0].timestamp, 2000u);
  EXPECT_NEAR(samples[0].accelerometer[0], 9.794f, 1e-3f);
  EXPECT_EQ(samples[1].timestamp, 4000u);
  EXPECT_FLOAT_EQ(samples[1].accelerometer[1], -100 * 0.0005978f);
  EXPECT_FLOAT_EQ(samples[1].gyroscope[1], -10 * kGyroScale61);
  EXPECT_EQ(samples[2].timestamp, 10000u);
  EXPECT_TRUE(d.read_event().wait().error().is<driver_error::PacketTimeout>());

  imu->queue_input(raw_report(14, 0, 0, 0));
  set_driver_shutdown_flag();
  EXPECT_TRUE(d.read_event().wait().error().is<driver_error::PacketTimeout>());
  reset_driver_shutdown_flag();
  opened->reset();
  const auto off = command_report(0x0C, 0x00);
  EXPECT_EQ(imu->written().back(), Bytes(off.begin(), off.end()));
}

TEST_F(InairTest, gen2_counter_wraps_and_scale_defaults) {
  auto imu = add_with_serial(0x8001, -1, std::nullopt);
  auto opened = open_inair_driver();
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)->gyro_scale(), kGyroScale70);
  EXPECT_EQ((*opened)->serial_number().wait(), std::string("-"));
  imu->queue_input(raw_report(255, 0, 0, 0));
  imu->queue_input(raw_report(0, 0, 0, 0));
  EXPECT_EQ(std::get<AccGyro>(*(*opened)->read_event().wait()).timestamp, 2000u);
  EXPECT_EQ(std::get<AccGyro>(*(*opened)->read_event().wait()).timestamp, 4000u);
}

TEST_F(InairTest, gen1_quaternions_are_checked_and_kept_continuous) {
  test_support::LogCapture log({"glasses_drivers::inair"});
  auto imu = add_with_serial(0x5750, 2, "PRO");
  auto opened = open_inair_driver();
  ASSERT_TRUE(opened);
  auto& d = **opened;
  EXPECT_EQ(d.model_name(), "INAIR Pro");
  EXPECT_TRUE(imu->written().empty());

  const float h = std::sqrt(0.5f);
  imu->queue_input(quat_report(5, 1000, 0, 0, 0, 1));
  imu->queue_input(quat_report(6, 1000, 0, 0, 0, 0.97f));  // norm too small
  imu->queue_input(quat_report(6, 1000, NAN, 0, 0, 1));    // non-finite
  imu->queue_input(quat_report(6, 3000, h, 0, 0, -h));     // flipped towards the previous
  imu->queue_input(quat_report(7, 3000, h, 0, 0, -h));     // dt 0: logged, still used
  auto first = d.read_event().wait();
  EXPECT_EQ(first, DriverResult<GlassesEvent>(Quat{1, 0, 0, 0, std::nullopt}));
  auto second = std::get<Quat>(*d.read_event().wait());
  EXPECT_FLOAT_EQ(second.w, h / 1.0f);
  EXPECT_FLOAT_EQ(second.x, -h);
  auto third = d.read_event().wait();
  EXPECT_TRUE(third);

  d.reset_pose(std::nullopt);
  imu->queue_input(quat_report(40, 99999, 0, 0, 0, -1));  // not flipped after a reset
  EXPECT_EQ(d.read_event().wait(), DriverResult<GlassesEvent>(Quat{-1, 0, 0, -0.0f, std::nullopt}));

  std::vector<std::string> debug;
  for (const auto& l : log.lines_by_logger()) debug.push_back(l.substr(l.rfind('|') + 1));
  const std::vector<std::string> expected = {
      "Inair Gen1: invalid quaternion norm 0.97", "Inair Gen1: non-finite quaternion component",
      "Inair Gen1: tick/counter discontinuity (dt_us=0, counter_delta=1)"};
  EXPECT_EQ(debug, expected);
}

TEST_F(InairTest, opening_failures) {
  EXPECT_TRUE(open_inair().error().is<driver_error::NotFound>());
  auto broken = add_with_serial(0x5750, 2, std::nullopt);
  broken->fail_open();
  EXPECT_TRUE(open_inair().error().is<driver_error::HidError>());
  auto unstartable = add_with_serial(0x8002, 3, std::nullopt);
  unstartable->fail_writes("gone");
  EXPECT_TRUE(open_inair().error().is<driver_error::HidError>());
}

}  // namespace
}  // namespace glasses_drivers::inair
