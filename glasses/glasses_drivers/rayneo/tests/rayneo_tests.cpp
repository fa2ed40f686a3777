// The RayNeo driver's reports, commands and serial number against a scripted interface.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/rayneo/rayneo.h"
#include "glasses/glasses_drivers/tests/test_support.h"
#include "shared/test_support/captured_stdout.h"

namespace glasses_drivers::rayneo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
using hidapi_wrapper::fake::Reply;
namespace setting = ar_driver_utils::glass_setting;
using namespace glasses_event;

void put_f32(Bytes& r, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

Bytes imu(Vec3 a, Vec3 g, Vec3 m) {
  Bytes r(64, 0);
  r[0] = 0x99;
  r[1] = 0x65;
  for (int i = 0; i < 3; ++i) {
    put_f32(r, 4 + 4 * i, a[i]);
    put_f32(r, 16 + 4 * i, g[i]);
  }
  put_f32(r, 32, m[0]);
  put_f32(r, 36, m[1]);
  put_f32(r, 52, m[2]);
  return r;
}

Bytes report(std::uint8_t type) {
  Bytes r(64, 0);
  r[0] = 0x99;
  r[1] = type;
  return r;
}

// Device information: model code, serial text, side-by-side flag.
Bytes info(std::uint8_t model_code, std::string serial, bool sbs) {
  Bytes r = report(0xC8);
  r[8] = 0x00;
  std::copy(serial.begin(), serial.end(), r.begin() + 9);
  r[21] = model_code;
  r[43] = sbs ? 1 : 0;
  return r;
}

Bytes notification(std::uint8_t byte8, std::uint8_t code) {
  Bytes r = report(0xC8);
  r[8] = byte8;
  r[4] = code;
  return r;
}

Bytes command(std::uint8_t code) { return {0x00, 0x66, code, 0x00}; }

class RayneoTest : public test_support::FakeHidTest {
 protected:
  void TearDown() override { reset_driver_shutdown_flag(); }

  std::unique_ptr<RayNeoDriver> open(std::uint16_t vendor = 0x1BBB) {
    device_ = add(vendor, 0xAF50, 0);
    device_->set_responder([this](std::span<const std::uint8_t> w) -> std::vector<Reply> {
      if (Bytes(w.begin(), w.end()) == command(0x00)) return {{info(model_code_, serial_, sbs_)}};
      return {};
    });
    auto opened = open_rayneo();
    EXPECT_TRUE(opened) << opened.error().display();
    return opened ? std::move(*opened) : nullptr;
  }

  std::shared_ptr<hidapi_wrapper::fake::FakeHidDevice> device_;
  std::uint8_t model_code_ = 0x30;  // RayNeo Air 2
  std::string serial_ = "  RN12345678";
  bool sbs_ = false;
};

TEST_F(RayneoTest, imu_samples_per_model_axis_order) {
  const float half_pi = 90.0f * 0.017453292f;
  // Which model code means GT MAX comes from the catalogue; find it by name.
  std::optional<std::uint8_t> gt_max;
  for (int c = 0; c < 256; ++c) {
    if (rayneo_model_from_code(static_cast<std::uint8_t>(c)) == RayneoModel::RayneoGTMAX) {
      gt_max = static_cast<std::uint8_t>(c);
      break;
    }
  }
  ASSERT_TRUE(gt_max);
  for (const auto& [code, name, accel, gyro, mag] :
       {std::tuple{std::uint8_t{0x30}, "RayNeo Air 2", Vec3{-1, 3, 2}, Vec3{-half_pi, 0, 0},
                   Vec3{-4, 6, 5}},
        std::tuple{*gt_max, "RayNeo GT MAX", Vec3{2, 3, 1}, Vec3{0, 0, half_pi}, Vec3{5, 6, 4}}}) {
    SCOPED_TRACE(name);
    backend_ = std::make_shared<hidapi_wrapper::fake::FakeHidBackend>();
    hidapi_wrapper::ScopedHidBackend scope{std::shared_ptr<hidapi_wrapper::HidBackend>(backend_)};
    model_code_ = code;
    auto driver = open();
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->model_name(), name);
    device_->queue_input(imu({1, 2, 3}, {90, 0, 0}, {4, 5, 6}));
    auto e = driver->read_event().wait();
    ASSERT_TRUE(e) << e.error().display();
    const auto& s = std::get<AccGyro>(*e);
    EXPECT_EQ(s.accelerometer, accel);
    EXPECT_FLOAT_EQ(s.gyroscope[0], gyro[0]);
    EXPECT_FLOAT_EQ(s.gyroscope[2], gyro[2]);
    EXPECT_EQ(s.magnetometer, mag);
    // 2024-01-01 00:00:00 UTC on the fake clock, plus the virtual time the reads took.
    EXPECT_GE(s.timestamp, 1'704'067'200'000'000u);
    EXPECT_LT(s.timestamp, 1'704'067'200'000'000u + 60'000'000u);
  }
}

TEST_F(RayneoTest, queued_events_follow_the_sample_in_order) {
  auto driver = open();
  ASSERT_TRUE(driver);
  device_->queue_input(report(0x42));
  device_->queue_input(notification(0x51, 0x52));  // the code is byte 4
  device_->queue_input(notification(0x01, 0x09));
  device_->queue_input(notification(0x01, 0x41));
  device_->queue_input(notification(0x01, 0x77));  // no event
  Bytes short_report = report(0x41);
  short_report.pop_back();
  device_->queue_input(short_report);  // 63 bytes: ignored
  device_->queue_input(imu({0, 0, 1}, {}, {}));
  auto first = driver->read_event().wait();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->is<AccGyro>());
  std::vector<GlassesEvent> rest;
  for (int i = 0; i < 4; ++i) rest.push_back(*driver->read_event().wait());
  EXPECT_EQ(rest,
            (std::vector<GlassesEvent>{ProximityNear{}, KeyPress{2}, KeyPress{3}, ProximityFar{}}));
  EXPECT_TRUE(driver->read_event().wait().error().is<driver_error::PacketTimeout>());
}

TEST_F(RayneoTest, serial_number_from_device_information) {
  struct Case {
    std::string serial;
    std::string expected;
  };
  for (const auto& c :
       {Case{"  RN12345678", "RN12345678"}, Case{std::string(12, '\0'), "-"}, Case{"-", "-"},
        Case{"AB\xFF"
             "C",
             "AB\xEF\xBF\xBD"
             "C"}}) {
    backend_ = std::make_shared<hidapi_wrapper::fake::FakeHidBackend>();
    hidapi_wrapper::ScopedHidBackend scope{std::shared_ptr<hidapi_wrapper::HidBackend>(backend_)};
    serial_ = c.serial;
    auto driver = open();
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->serial_number().wait(), c.expected);
  }
  // Before any device information.
  backend_ = std::make_shared<hidapi_wrapper::fake::FakeHidBackend>();
  hidapi_wrapper::ScopedHidBackend scope{std::shared_ptr<hidapi_wrapper::HidBackend>(backend_)};
  add(0x1BBB, 0xAF50, 0);
  auto silent = open_rayneo();
  ASSERT_TRUE(silent);
  EXPECT_EQ((*silent)->serial_number().wait(), std::string("-"));
}

TEST_F(RayneoTest, display_mode_commands_and_fresh_read_back) {
  auto driver = open();
  ASSERT_TRUE(driver);
  // The glasses answer a stereo switch and a later information request with what they now show.
  device_->on_write(command(0x06), {{report(0x42)}});
  const std::size_t before = device_->written().size();
  EXPECT_TRUE(driver->apply_setting(setting::DisplayMode{DisplayMode::Stereo}).wait());
  EXPECT_TRUE(driver->apply_setting(setting::DisplayMode{DisplayMode::Normal}).wait());
  EXPECT_TRUE(driver->apply_setting(setting::DisplayMode{DisplayMode::HalfSBS})
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());
  EXPECT_TRUE(driver->apply_setting(setting::Brightness{2})
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());
  auto written = device_->written();
  EXPECT_EQ(std::vector<Bytes>(written.begin() + before, written.end()),
            (std::vector<Bytes>{command(0x06), command(0x07)}));
  // The reply that came with the command is not lost.
  EXPECT_EQ(driver->read_event().wait(), DriverResult<GlassesEvent>(ProximityNear{}));

  EXPECT_EQ(driver->read_setting(GlassSettingKind::DisplayMode).wait(),
            GlassSetting(setting::DisplayMode{DisplayMode::Normal}));
  sbs_ = true;
  EXPECT_EQ(driver->read_setting(GlassSettingKind::DisplayMode).wait(),
            GlassSetting(setting::DisplayMode{DisplayMode::Stereo}));
  EXPECT_TRUE(driver->read_setting(GlassSettingKind::Volume)
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());
  EXPECT_EQ(driver->supported_settings(), std::vector{GlassSettingKind::DisplayMode});

  device_->fail_writes("pipe", 1);
  EXPECT_TRUE(driver->apply_setting(setting::DisplayMode{DisplayMode::Normal})
                  .wait()
                  .error()
                  .is<driver_error::HidError>());
}

TEST_F(RayneoTest, reads_end_and_close_stops_the_stream) {
  auto driver = open();
  ASSERT_TRUE(driver);
  for (int i = 0; i < 100; ++i) device_->queue_input(report(0x10));
  EXPECT_TRUE(driver->read_event().wait().error().is<driver_error::PacketTimeout>());
  set_driver_shutdown_flag();
  device_->queue_input(imu({0, 0, 1}, {}, {}));
  EXPECT_TRUE(driver->read_event().wait().error().is<driver_error::PacketTimeout>());
  reset_driver_shutdown_flag();

  driver.reset();
  EXPECT_EQ(device_->written().back(), command(0x02));
  EXPECT_EQ(device_->open_handles(), 0);

  auto again = open_rayneo();
  ASSERT_TRUE(again);
  device_->unplug();
  EXPECT_TRUE((*again)->read_event().wait().error().is<driver_error::HidError>());
  ::test_support::capture_stdout();
  again->reset();
  EXPECT_EQ(::test_support::captured_stdout().rfind("Error during cleanup: ", 0), 0u);
}

}  // namespace
}  // namespace glasses_drivers::rayneo
