// The Nreal Light driver: MCU framing, the opening sequence, events and settings against two
// scripted devices.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/nreal_light/nreal_light.h"
#include "glasses/glasses_drivers/tests/test_support.h"

namespace glasses_drivers::nreal_light {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
using hidapi_wrapper::fake::FakeHidDevice;
using hidapi_wrapper::fake::Reply;
namespace setting = ar_driver_utils::glass_setting;
using namespace glasses_event;
using namespace std::chrono_literals;

Bytes frame(const NrealMcuPacket& p) {
  auto f = encode_nreal_packet(p);
  return f ? Bytes(f->begin(), f->end()) : Bytes{};
}

TEST(NrealLightFraming, encodes_and_decodes) {
  const Bytes keepalive = frame({0x40, 'K', "x"});
  const Bytes head{0x02, 0x3A, 0x40, 0x3A, 0x4B, 0x3A, 0x78, 0x3A, 0x30, 0x3A,
                   0x36, 0x39, 0x64, 0x64, 0x39, 0x37, 0x30, 0x61, 0x3A, 0x03};
  ASSERT_EQ(keepalive.size(), 64u);
  EXPECT_EQ(Bytes(keepalive.begin(), keepalive.begin() + 20), head);
  EXPECT_EQ(Bytes(keepalive.begin() + 20, keepalive.end()), Bytes(44, 0));

  const Bytes normal = frame({'1', '3', "1"});
  EXPECT_EQ(Bytes(normal.begin() + 10, normal.begin() + 18),
            (Bytes{0x20, 0x38, 0x34, 0x61, 0x39, 0x65, 0x31, 0x66}));

  const Bytes full = frame({'1', '3', std::string(45, 'a')});
  EXPECT_EQ(full.back(), 0x03);
  EXPECT_FALSE(encode_nreal_packet({'1', '3', std::string(46, 'a')}));

  EXPECT_EQ(decode_nreal_packet(Bytes{0x02, ':', '2', ':', '3', ':', '1', 0x03}),
            (NrealMcuPacket{'2', '3', "1"}));
  EXPECT_EQ(decode_nreal_packet(frame({'5', 'L', "1a2B"})), (NrealMcuPacket{'5', 'L', "1a2B"}));
  for (const Bytes& bad :
       {Bytes{0x02, ':', '2', ':', ':', '1', 0x03}, Bytes{0x02, 0x03, ':'},
        Bytes{0x01, ':', '2', ':', '3', ':', '1', 0x03}, Bytes{0x02, ':', '2', ':', '3', 0x03},
        Bytes{0x02, ':', '2', ':', '3'}}) {
    EXPECT_FALSE(decode_nreal_packet(bad));
  }
}

TEST(NrealLightFraming, calibration_blocks) {
  const std::string pad(40, '#');
  auto two = extract_calibration(pad + "\n\n{\"a\":1}\n\nxx\n\n{\"a\":2}\n\n");
  ASSERT_TRUE(two);
  ASSERT_TRUE(*two);
  EXPECT_EQ((**two)["a"], 2);
  EXPECT_EQ(extract_calibration(pad + "\n\n{\"a\":1}").error(),
            DriverError(driver_error::Other{"Invalid glasses config format (no end token)"}));
  EXPECT_EQ(extract_calibration(pad + "\n\n{\"a\":\n\n").error(),
            DriverError(driver_error::Other{"Invalid glasses config format (JSON parse error)"}));
  EXPECT_FALSE(*extract_calibration("\n\n{\"a\":1}\n\n"));  // before offset 40
}

Bytes imu_report(std::uint64_t t, std::uint32_t gm, std::uint32_t gd, std::array<std::int32_t, 3> g,
                 std::uint32_t am, std::uint32_t ad, std::array<std::int32_t, 3> a) {
  Bytes r(128, 0);
  r[0] = 0x01;
  auto put = [&](std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(44, t, 8);
  put(52, gm, 4), put(56, gd, 4);
  for (int i = 0; i < 3; ++i) put(60 + 4 * i, static_cast<std::uint32_t>(g[i]), 4);
  put(80, am, 4), put(84, ad, 4);
  for (int i = 0; i < 3; ++i) put(88 + 4 * i, static_cast<std::uint32_t>(a[i]), 4);
  return r;
}

Bytes ov580_answer(std::uint8_t b1 = 0, Bytes chunk = {}) {
  Bytes r(128, 0);
  r[0] = 0x02;
  r[1] = b1;
  r[2] = static_cast<std::uint8_t>(chunk.size());
  std::copy(chunk.begin(), chunk.end(), r.begin() + 3);
  return r;
}

class NrealLightTest : public test_support::FakeHidTest {
 protected:
  void TearDown() override { reset_driver_shutdown_flag(); }

  // Scripts both devices: the calibration text in 100-byte chunks, answers to every MCU request.
  void script(std::string calibration) {
    mcu_ = add(0x0486, 0x573C, 0);
    ov580_ = add(0x05A9, 0x0680, 0);
    auto offset = std::make_shared<std::size_t>(0);
    ov580_->set_responder(
        [calibration, offset](std::span<const std::uint8_t> w) -> std::vector<Reply> {
          if (w[1] != 0x15) return {{ov580_answer()}};
          if (*offset >= calibration.size()) return {{ov580_answer(0x00)}};
          const std::size_t n = std::min<std::size_t>(100, calibration.size() - *offset);
          Bytes chunk(calibration.begin() + *offset, calibration.begin() + *offset + n);
          *offset += n;
          return {{ov580_answer(0x01, chunk)}};
        });
    mcu_->set_responder([this](std::span<const std::uint8_t> w) -> std::vector<Reply> {
      auto p = decode_nreal_packet(w);
      if (!p || (p->category == 0x40 && p->cmd_id == 'K')) return {};
      std::string data = "ok";
      if (p->category == '3' && p->cmd_id == 'C') data = serial_;
      if (p->category == '3' && p->cmd_id == '3') data = mode_;
      if (p->category == '1' && p->cmd_id == '3') data = echo_ ? p->data : "0";
      return {{frame({static_cast<std::uint8_t>(p->category + 1), p->cmd_id, data})}};
    });
  }

  std::string calibration() const {
    return std::string(60, '#') +
           "\n\n{\"IMU\":{\"device_1\":{\"accel_bias\":[0.5,0,0],\"gyro_bias\":[0,0.25,0]}}}\n\n";
  }

  std::shared_ptr<FakeHidDevice> mcu_;
  std::shared_ptr<FakeHidDevice> ov580_;
  std::string serial_ = "NL0001";
  std::string mode_ = "3";
  bool echo_ = true;
};

TEST_F(NrealLightTest, opens_with_calibration_and_streams_samples) {
  script(calibration());
  auto device = open_nreal_light();
  ASSERT_TRUE(device) << device.error().display();
  EXPECT_EQ((*device)->model_name(), "Nreal Light");

  const auto ov = ov580_->written();
  ASSERT_GE(ov.size(), 4u);
  EXPECT_EQ(ov.front(), (Bytes{0x02, 0x19, 0x00, 0, 0, 0, 0}));
  EXPECT_EQ(ov[1], (Bytes{0x02, 0x14, 0x00, 0, 0, 0, 0}));
  EXPECT_EQ(ov.back(), (Bytes{0x02, 0x19, 0x01, 0, 0, 0, 0}));
  EXPECT_EQ(mcu_->written(), (std::vector<Bytes>{frame({0x40, '3', "1"}), frame({'1', 'L', "1"}),
                                                 frame({'1', 'N', "1"})}));

  ov580_->queue_input(ov580_answer());  // not an IMU report
  ov580_->queue_input(imu_report(5'000'000, 1, 1, {0, 0, 0}, 7, 7, {0, 0, 1}));
  auto e = (*device)->read_event().wait();
  ASSERT_TRUE(e) << e.error().display();
  const auto& s = std::get<AccGyro>(*e);
  EXPECT_EQ(s.timestamp, 5000u);
  EXPECT_EQ(s.accelerometer, (Vec3{-0.5f, -0.0f, -9.81f}));
  EXPECT_EQ(s.gyroscope, (Vec3{0.0f, 0.25f, -0.0f}));

  // A zero divisor is no sample; silence ends the call.
  ov580_->queue_input(imu_report(1, 1, 0, {1, 0, 0}, 1, 1, {0, 0, 1}));
  EXPECT_TRUE((*device)->read_event().wait().error().is<driver_error::PacketTimeout>());
}

TEST_F(NrealLightTest, mcu_events_keep_alive_and_queued_packets) {
  script(calibration());
  auto opened = open_nreal_light_driver();
  ASSERT_TRUE(opened) << opened.error().display();
  auto& d = **opened;
  struct Case {
    NrealMcuPacket packet;
    std::optional<GlassesEvent> event;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{'5', 'K', "UP"}, KeyPress{0}, nullptr},
      {{'5', 'K', "DN"}, KeyPress{1}, nullptr},
      {{'5', 'L', "1a2B"}, AmbientLight{0x1A2B}, nullptr},
      {{'5', 'L', "+ff"}, AmbientLight{0xFF}, nullptr},
      {{'5', 'L', "12345"}, std::nullopt, "Invalid number in ambient light msg"},
      {{'5', 'L', "xyz"}, std::nullopt, "Invalid number in ambient light msg"},
      {{'5', 'L', "\xC3"}, std::nullopt, "Invalid utf-8 in ambient light msg"},
      {{'5', 'P', "near"}, ProximityNear{}, nullptr},
      {{'5', 'P', "away"}, ProximityFar{}, nullptr},
      {{'5', 'S', ""}, VSync{}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packet.data);
    mcu_->queue_input(frame(c.packet));
    auto e = d.read_event().wait();
    if (c.event) {
      EXPECT_EQ(e, DriverResult<GlassesEvent>(*c.event));
    } else {
      EXPECT_EQ(e.error(), DriverError(driver_error::Other{c.error}));
    }
  }
  // A key press that arrives while a command waits comes out before the IMU.
  mcu_->queue_input(frame({'5', 'K', "UP"}));
  EXPECT_EQ(d.serial_number().wait(), std::string("NL0001"));
  ov580_->queue_input(imu_report(1, 1, 1, {0, 0, 0}, 1, 1, {0, 0, 1}));
  EXPECT_EQ(d.read_event().wait(), DriverResult<GlassesEvent>(KeyPress{0}));
  EXPECT_TRUE(d.read_event().wait()->is<AccGyro>());

  // Keep-alive: written once more than 250 ms have passed on the drivers' clock.
  const auto keepalives = [&] {
    int n = 0;
    for (const auto& w : mcu_->written()) n += w == frame({0x40, 'K', "x"});
    return n;
  };
  const int before = keepalives();
  backend_->virtual_clock().advance(300ms);
  (void)d.read_event().wait();
  EXPECT_EQ(keepalives(), before + 1);
}

TEST_F(NrealLightTest, settings_and_serial) {
  script(calibration());
  auto opened = open_nreal_light_driver();
  ASSERT_TRUE(opened);
  auto& d = **opened;
  EXPECT_EQ(d.read_setting(GlassSettingKind::DisplayMode).wait(),
            GlassSetting(setting::DisplayMode{DisplayMode::Stereo}));
  mode_ = "4";
  EXPECT_EQ(d.read_setting(GlassSettingKind::DisplayMode).wait(),
            GlassSetting(setting::DisplayMode{DisplayMode::NormalHighRefreshRate}));
  mode_ = "9";
  EXPECT_EQ(d.read_setting(GlassSettingKind::DisplayMode).wait().error(),
            DriverError(driver_error::Other{"Unknown display mode"}));
  EXPECT_TRUE(d.read_setting(GlassSettingKind::Brightness)
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());

  const std::size_t before = mcu_->written().size();
  EXPECT_EQ(
      d.apply_setting(setting::DisplayMode{DisplayMode::NormalHighRefreshRate}).wait().error(),
      DriverError(driver_error::Other{"Display mode not supported"}));
  EXPECT_EQ(mcu_->written().size(), before);
  EXPECT_TRUE(d.apply_setting(setting::DisplayMode{DisplayMode::HalfSBS}).wait());
  EXPECT_EQ(mcu_->written().back(), frame({'1', '3', "2"}));
  echo_ = false;
  EXPECT_EQ(d.apply_setting(setting::DisplayMode{DisplayMode::Normal}).wait().error(),
            DriverError(driver_error::Other{"Display mode setting unsuccessful"}));

  serial_ = "\xFF\xFE";
  EXPECT_EQ(d.serial_number().wait().error(),
            DriverError(driver_error::Other{"Serial number was not utf-8"}));
}

TEST_F(NrealLightTest, command_failures) {
  script(calibration());
  auto opened = open_nreal_light_driver();
  ASSERT_TRUE(opened);
  auto& d = **opened;
  mcu_->set_responder([](std::span<const std::uint8_t>) -> std::vector<Reply> {
    return std::vector<Reply>(64, Reply{frame({'5', 'S', ""})});
  });
  EXPECT_EQ(d.run_command({'3', 'C', "x"}).error(),
            DriverError(driver_error::Other{"Received too many unrelated packets"}));
  mcu_->set_responder([](std::span<const std::uint8_t>) -> std::vector<Reply> { return {}; });
  EXPECT_TRUE(d.run_command({'3', 'C', "x"}).error().is<driver_error::PacketTimeout>());
  mcu_->set_responder([](std::span<const std::uint8_t>) -> std::vector<Reply> {
    return {{Bytes{0x02, 0x03}}};
  });
  EXPECT_EQ(d.run_command({'3', 'C', "x"}).error(),
            DriverError(driver_error::Other{"Malformed packet received"}));
  EXPECT_EQ(d.run_command({'3', 'C', std::string(46, 'x')}).error(),
            DriverError(driver_error::Other{"Packet serialization failed"}));
  // The 64 VSync reports queued on the way come out first, then the unplug shows.
  ov580_->unplug();
  DriverResult<GlassesEvent> e = GlassesEvent(VSync{});
  int vsyncs = 0;
  for (; vsyncs < 100 && e; ++vsyncs) e = d.read_event().wait();
  EXPECT_EQ(vsyncs, 65);
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().is<driver_error::HidError>());
}

TEST_F(NrealLightTest, opening_with_bad_calibration) {
  // No block at all: zero biases after a warning.
  script(std::string(80, '#'));
  auto plain = open_nreal_light_driver();
  ASSERT_TRUE(plain) << plain.error().display();
  EXPECT_EQ((*plain)->gyro_bias(), (Vec3{}));
  plain->reset();

  // A chunk longer than the report, and a device that never ends the text.
  for (int variant = 0; variant < 2; ++variant) {
    backend_ = std::make_shared<hidapi_wrapper::fake::FakeHidBackend>();
    hidapi_wrapper::ScopedHidBackend scope{std::shared_ptr<hidapi_wrapper::HidBackend>(backend_)};
    script("");
    ov580_->set_responder([variant](std::span<const std::uint8_t> w) -> std::vector<Reply> {
      if (w[1] != 0x15) return {{ov580_answer()}};
      Bytes r = ov580_answer(0x01, Bytes(10, '#'));
      if (variant == 0) r[2] = 200;
      return {{r}};
    });
    auto failed = open_nreal_light_driver();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().is<driver_error::Other>()) << failed.error().display();
  }
}

TEST_F(NrealLightTest, missing_device_fails_the_opening) {
  add(0x0486, 0x573C, 0);
  auto opened = open_nreal_light();
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().is<driver_error::HidError>());
}

}  // namespace
}  // namespace glasses_drivers::nreal_light
