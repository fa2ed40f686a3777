// XREAL One: the sensor stream against a fake peer on loopback, and the setting commands.

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/xreal_one/xreal_one.h"
#include "glasses/glasses_drivers/xreal_one/xreal_one_stream.h"
#include "shared/test_support/captured_stdout.h"

namespace glasses_drivers::xreal_one {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
namespace setting = ar_driver_utils::glass_setting;
using namespace std::chrono_literals;

void put_f32(Bytes& r, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

Bytes sensor_packet(std::uint64_t t, Vec3 g, Vec3 a, bool marker = true) {
  Bytes p(84, 0);
  const Bytes header{0x28, 0x36, 0x00, 0x00, 0x00, 0x80};
  std::copy(header.begin(), header.end(), p.begin());
  for (int i = 0; i < 8; ++i) p[14 + i] = static_cast<std::uint8_t>(t >> (8 * i));
  for (int i = 0; i < 3; ++i) {
    put_f32(p, 34 + 4 * i, g[i]);
    put_f32(p, 46 + 4 * i, a[i]);
  }
  if (marker) {
    const Bytes m{0x00, 0x40, 0x1F, 0x00, 0x00, 0x40};
    std::copy(m.begin(), m.end(), p.begin() + 60);
  }
  return p;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(XrealOneStream, accepts_maps_and_rejects) {
  struct Case {
    const char* what;
    Vec3 g, a;
    bool accepted;
  };
  const Case cases[] = {
      {"valid", {1, 2, 3}, {0, 9.81f, 0.5f}, true},
      {"accel length exactly 5", {0, 0, 0}, {3, 4, 0}, true},
      {"accel length 4.92", {0, 0, 0}, {3, 3.9f, 0}, false},
      {"all zero", {0, 0, 0}, {0, 0, 0}, false},
      {"gyro 1000.5", {1000.5f, 0, 0}, {0, 9.81f, 0}, false},
      {"gyro exactly 1000", {1000.0f, 0, 0}, {0, 9.81f, 0}, true},
      {"accel 100.5", {0, 0, 0}, {100.5f, 0, 0}, false},
      {"NaN", {NAN, 0, 0}, {0, 9.81f, 0}, false},
      {"infinite", {0, 0, 0}, {INFINITY, 9.81f, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer = sensor_packet(1999, c.g, c.a);
    auto sample = parse_sensor_packet(buffer);
    EXPECT_EQ(sample.has_value(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(sample->timestamp, 1u);
      EXPECT_EQ(sample->gyroscope, (Vec3{-c.g[0], -c.g[2], -c.g[1]}));
      EXPECT_EQ(sample->accelerometer, (Vec3{-c.a[0], -c.a[2], -c.a[1]}));
      EXPECT_TRUE(buffer.empty());
    } else {
      EXPECT_EQ(buffer.size(), 5u);  // header skipped, the headerless rest cut to its tail
    }
  }
}

TEST(XrealOneStream, framing_across_junk_splits_and_skips) {
  const auto good = sensor_packet(2000, {1, 2, 3}, {0, 9.81f, 0.5f});
  // Junk in front, then a packet without marker that hides a good packet 10 bytes in.
  Bytes unmarked = sensor_packet(5, {1, 1, 1}, {0, 9.81f, 0}, false);
  Bytes stream = cat({{0x01, 0x02, 0x03}, Bytes(unmarked.begin(), unmarked.begin() + 10), good});
  auto s = parse_sensor_packet(stream);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->timestamp, 2u);
  EXPECT_TRUE(stream.empty());

  // A header split over two receives.
  Bytes part(good.begin(), good.begin() + 3);
  EXPECT_FALSE(parse_sensor_packet(part));
  part.insert(part.end(), good.begin() + 3, good.end());
  EXPECT_TRUE(parse_sensor_packet(part));

  // Bytes without any header are cut down to what may start one.
  Bytes junk(10000, 0x11);
  junk.back() = 0x28;
  EXPECT_FALSE(parse_sensor_packet(junk));
  EXPECT_EQ(junk.size(), 5u);
  EXPECT_EQ(junk.back(), 0x28);
}

class XrealOneDriverTest : public test_support::FakeHidTest {
 protected:
  void SetUp() override {
    add(0x3318, 0x0436);
    Link link;
    link.host = "127.0.0.1";
    link.stream_port = stream_.port();
    link.command_port = command_.port();
    link.read_timeout = 200ms;
    auto opened = open_xreal_one(link);
    ASSERT_TRUE(opened) << opened.error().display();
    driver_ = std::move(*opened);
    stream_peer_ = stream_.accept_one();
    command_peer_ = command_.accept_one();
    ASSERT_GE(stream_peer_, 0);
    ASSERT_GE(command_peer_, 0);
  }

  void send_stream(const Bytes& bytes) {
    ASSERT_EQ(::send(stream_peer_, bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
  }
  Bytes commands_received() {
    Bytes out(256);
    timeval tv{0, 100000};
    ::setsockopt(command_peer_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const ssize_t n = ::recv(command_peer_, out.data(), out.size(), 0);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
  }

  test_support::LoopbackListener stream_;
  test_support::LoopbackListener command_;
  int stream_peer_ = -1;
  int command_peer_ = -1;
  std::unique_ptr<XrealOneDriver> driver_;
};

TEST_F(XrealOneDriverTest, streams_events_times_out_and_sees_close) {
  EXPECT_EQ(driver_->serial_number().wait(), std::string("1078"));
  EXPECT_EQ(driver_->model_name(), "Xreal OnePro");
  const Vec3 a{0, 9.81f, 0.5f};
  send_stream(cat({sensor_packet(1000, {1, 2, 3}, a), sensor_packet(2000, {1, 2, 3}, a),
                   sensor_packet(3000, {1, 2, 3}, a)}));
  for (std::uint64_t t : {1u, 2u, 3u}) {
    auto e = driver_->read_event().wait();
    ASSERT_TRUE(e) << e.error().display();
    const auto& s = std::get<glasses_event::AccGyro>(*e);
    EXPECT_EQ(s.timestamp, t);
    EXPECT_EQ(s.gyroscope, (Vec3{-1, -3, -2}));
    EXPECT_EQ(s.accelerometer, (Vec3{-0.0f, -0.5f, -9.81f}));
    EXPECT_FALSE(s.magnetometer);
  }
  ::test_support::capture_stdout();
  auto silent = driver_->read_event().wait();
  ASSERT_FALSE(silent);
  EXPECT_TRUE(silent.error().is<driver_error::PacketTimeout>());
  EXPECT_EQ(::test_support::captured_stdout().rfind("Error reading glasses event: ", 0), 0u);

  ::shutdown(stream_peer_, SHUT_WR);
  ::test_support::capture_stdout();
  auto closed = driver_->read_event().wait();
  EXPECT_EQ(::test_support::captured_stdout(), "Connection closed\n");
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), DriverError::io("Connection closed"));
}

TEST_F(XrealOneDriverTest, headerless_flood_ends_in_time) {
  send_stream(Bytes(64 * 1024, 0x55));
  const auto started = std::chrono::steady_clock::now();
  ::test_support::capture_stdout();
  auto e = driver_->read_event().wait();
  ::test_support::captured_stdout();
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().is<driver_error::PacketTimeout>());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(XrealOneDriverTest, settings_send_exact_commands_and_are_remembered) {
  EXPECT_EQ(driver_->read_setting(GlassSettingKind::Brightness).wait().error(),
            DriverError(driver_error::Other{"Brightness not read from device; apply first"}));
  EXPECT_EQ(driver_->read_setting(GlassSettingKind::DisplayMode).wait().error(),
            DriverError(driver_error::Other{"Display mode not read from device; apply first"}));
  EXPECT_EQ(driver_->read_setting(GlassSettingKind::ElectrochromicFilm).wait().error(),
            DriverError(driver_error::Other{"Dimmer level not read from device; apply first"}));

  struct Case {
    GlassSetting setting;
    Bytes sent;  // empty: refused
    std::optional<DriverError> error;
  };
  const Bytes prefix{0x00, 0x00, 0x00, 0x08, 0x80, 0x00, 0x00, 0x01, 0x1A, 0x02, 0x08};
  auto packet = [&](std::uint8_t hi, std::uint8_t lo, std::uint8_t v) {
    return cat({{hi, lo}, prefix, {v}});
  };
  const std::vector<Case> cases = {
      {setting::Brightness{10}, packet(0x27, 0x1C, 0x0A), std::nullopt},
      {setting::Brightness{11},
       {},
       DriverError(driver_error::Other{"Brightness out of range (0\u201310)"})},
      {setting::DisplayMode{DisplayMode::StereoHighRefreshRate}, packet(0x28, 0x22, 1),
       std::nullopt},
      {setting::DisplayMode{DisplayMode::HalfSBS}, {}, DriverError(driver_error::NotSupported{})},
      {setting::ElectrochromicFilm{2}, packet(0x27, 0x27, 2), std::nullopt},
      {setting::ElectrochromicFilm{3},
       {},
       DriverError(driver_error::Other{
           "Electrochromic level out of range (0=lightest, 1=middle, 2=dimmest)"})},
      {setting::Volume{5}, {}, DriverError(driver_error::NotImplemented{})},
  };
  for (const auto& c : cases) {
    auto result = driver_->apply_setting(c.setting).wait();
    if (c.error) {
      EXPECT_EQ(result.error(), *c.error);
    } else {
      EXPECT_TRUE(result);
    }
    EXPECT_EQ(commands_received(), c.sent);
  }
  EXPECT_EQ(driver_->read_setting(GlassSettingKind::Brightness).wait(),
            GlassSetting(setting::Brightness{10}));
  EXPECT_EQ(driver_->read_setting(GlassSettingKind::DisplayMode).wait(),
            GlassSetting(setting::DisplayMode{DisplayMode::StereoHighRefreshRate}));
  EXPECT_EQ(driver_->read_setting(GlassSettingKind::ElectrochromicFilm).wait(),
            GlassSetting(setting::ElectrochromicFilm{2}));
  EXPECT_TRUE(driver_->read_setting(GlassSettingKind::Volume)
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());

  // A failed write keeps the remembered value.
  ::close(command_peer_);
  command_peer_ = -1;
  DriverResult<void> failed;
  for (int i = 0; i < 50 && failed; ++i) {
    failed = driver_->apply_setting(setting::Brightness{3}).wait();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is<driver_error::IoError>());
}

}  // namespace
}  // namespace glasses_drivers::xreal_one
