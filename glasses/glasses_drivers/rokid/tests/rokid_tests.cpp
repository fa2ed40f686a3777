// The Rokid driver's report handling against a scripted interface.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/rokid/rokid.h"
#include "glasses/glasses_drivers/tests/test_support.h"

namespace glasses_drivers::rokid {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace glasses_event;

void put_f32(Bytes& r, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}
void put_u64(Bytes& r, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Bytes combined(std::uint64_t t, Vec3 a, Vec3 g, Vec3 m, std::uint8_t keys = 0,
               std::uint8_t proximity = 0) {
  Bytes r(64, 0);
  r[0] = 0x11;
  put_u64(r, 1, t);
  for (int i = 0; i < 3; ++i) {
    put_f32(r, 9 + 4 * i, a[i]);
    put_f32(r, 21 + 4 * i, g[i]);
    put_f32(r, 33 + 4 * i, m[i]);
  }
  r[45] = keys;
  r[46] = proximity;
  return r;
}

Bytes single(std::uint8_t sensor, std::uint64_t t, Vec3 v) {
  Bytes r(64, 0);
  r[0] = 0x04;
  r[1] = sensor;
  put_u64(r, 9, t);
  for (int i = 0; i < 3; ++i) put_f32(r, 21 + 4 * i, v[i]);
  return r;
}

Bytes status(std::uint8_t keys, std::uint8_t proximity) {
  Bytes r(64, 0);
  r[0] = 0x02;
  r[47] = keys;
  r[51] = proximity;
  return r;
}

class RokidTest : public test_support::FakeHidTest {
 protected:
  void SetUp() override {
    device_ = add(0x04D2, 0x162F, 0, "Rokid Max");
    auto opened = open_rokid();
    ASSERT_TRUE(opened) << opened.error().display();
    driver_ = std::move(*opened);
  }
  void TearDown() override { reset_driver_shutdown_flag(); }

  // Every event until the stream goes quiet.
  std::vector<GlassesEvent> drain_events() {
    std::vector<GlassesEvent> out;
    for (;;) {
      auto e = driver_->read_event().wait();
      if (!e) {
        EXPECT_TRUE(e.error().is<driver_error::PacketTimeout>()) << e.error().display();
        return out;
      }
      out.push_back(*e);
    }
  }

  std::shared_ptr<hidapi_wrapper::fake::FakeHidDevice> device_;
  std::unique_ptr<RokidDriver> driver_;
};

TEST_F(RokidTest, combined_sample_is_remapped) {
  EXPECT_EQ(driver_->model_name(), "Rokid Max");
  EXPECT_EQ(driver_->serial_number().wait(), std::string("Rokid"));
  EXPECT_EQ(device_->blocking_mode(), false);
  device_->queue_input(combined(5'000'000, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}));
  const auto events = drain_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<AccGyro>(events[0]),
            (AccGyro{{-1, 3, 2}, {-4, 6, 5}, Vec3{7, 8, 9}, 5000, std::nullopt}));
  EXPECT_TRUE(device_->written().empty());
}

TEST_F(RokidTest, single_sensor_samples_pair_by_timestamp) {
  // Accelerometer and gyroscope at one time, magnetometer stored before with the same time.
  device_->queue_input(single(3, 77, {7, 8, 9}));
  device_->queue_input(single(1, 77, {1, 2, 3}));
  device_->queue_input(single(2, 77, {4, 5, 6}));
  // Then a pair that waits for its gyroscope; the magnetometer of another time is dropped.
  device_->queue_input(single(3, 90, {0, 0, 1}));
  device_->queue_input(single(1, 100, {1, 1, 1}));
  device_->queue_input(single(2, 101, {2, 2, 2}));
  device_->queue_input(single(9, 100, {5, 5, 5}));  // no such sensor
  device_->queue_input(single(2, 100, {3, 3, 3}));
  const auto events = drain_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<AccGyro>(events[0]),
            (AccGyro{{-1, 3, 2}, {-4, 6, 5}, Vec3{7, 8, 9}, 77, std::nullopt}));
  EXPECT_EQ(std::get<AccGyro>(events[1]),
            (AccGyro{{-1, 1, 1}, {-3, 3, 3}, std::nullopt, 100, std::nullopt}));
}

TEST_F(RokidTest, keys_and_proximity_in_order) {
  device_->queue_input(status(0b0101, 1));
  device_->queue_input(status(0b0101, 1));
  device_->queue_input(status(0b0100, 0));
  device_->queue_input(status(0b0110, 0));
  device_->queue_input(combined(1000, {}, {}, {}, 0b0110, 1));
  device_->queue_input({0x33, 1, 2, 3});  // unknown type
  const auto events = drain_events();
  const std::vector<GlassesEvent> expected = {
      KeyPress{0},    KeyPress{2},
      ProximityFar{}, ProximityNear{},
      KeyPress{1},    AccGyro{{-0.0f, 0, 0}, {-0.0f, 0, 0}, Vec3{0, 0, 0}, 1, std::nullopt},
      ProximityFar{}};
  EXPECT_EQ(events, expected);
}

TEST_F(RokidTest, ends_on_silence_shutdown_noise_and_unplug) {
  for (int i = 0; i < 200; ++i) device_->queue_input({0x33});
  EXPECT_TRUE(driver_->read_event().wait().error().is<driver_error::PacketTimeout>());
  EXPECT_LE(device_->read_calls(), 64);

  device_->queue_input(status(1, 0));
  set_driver_shutdown_flag();
  EXPECT_TRUE(driver_->read_event().wait().error().is<driver_error::PacketTimeout>());
  reset_driver_shutdown_flag();

  device_->unplug();
  EXPECT_TRUE(driver_->read_event().wait().error().is<driver_error::HidError>());
  EXPECT_TRUE(driver_->read_setting(ar_driver_utils::GlassSettingKind::Brightness)
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());
  EXPECT_TRUE(driver_->supported_settings().empty());
}

}  // namespace
}  // namespace glasses_drivers::rokid
