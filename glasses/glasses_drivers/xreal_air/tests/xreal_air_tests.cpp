// The XREAL Air driver against scripted glasses: opening, IMU stream, MCU commands, settings,
// XBX activation and the host-time thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/xreal_air/mcu_packet.h"
#include "glasses/glasses_drivers/xreal_air/xreal_air.h"

namespace glasses_drivers::xreal_air {
namespace {

using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
using hidapi_wrapper::fake::FakeHidDevice;
using hidapi_wrapper::fake::Reply;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

Bytes as_bytes(const OutputReport& r) { return Bytes(r.begin(), r.end()); }
// What the glasses send back: the packet without the report id.
Bytes answer(const OutputReport& r) { return Bytes(r.begin() + 1, r.end()); }
Bytes mcu_answer(std::uint16_t command, Bytes data) { return answer(mcu_packet(command, data)); }
Bytes imu_answer(std::uint8_t command, Bytes data) { return answer(imu_packet(command, data)); }

std::uint16_t mcu_command_of(std::span<const std::uint8_t> written) {
  return static_cast<std::uint16_t>(written[16] | (written[17] << 8));
}

// A report with the sample block at offset 4: raw gyro x and accel z, unit scales.
Bytes imu_report(std::uint64_t device_time, std::int32_t gx, std::int32_t az) {
  Bytes r(64, 0);
  r[0] = 0x01;
  r[1] = 0x02;
  std::size_t at = 4;
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) r[at++] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(device_time, 8);
  put(1, 2), put(10000, 4), put(static_cast<std::uint32_t>(gx), 3), put(0, 3), put(0, 3);
  put(1, 2), put(10000, 4), put(0, 3), put(0, 3), put(static_cast<std::uint32_t>(az), 3);
  return r;
}

const std::string kConfig =
    R"({"IMU":{"device_1":{"accel_bias":[0.5,0,0],"gyro_bias":[0,0,0.25]}}})";

struct Glasses {
  std::shared_ptr<FakeHidDevice> imu;
  std::shared_ptr<FakeHidDevice> mcu;
};

class XrealAirDriverTest : public test_support::FakeHidTest {
 protected:
  void TearDown() override { reset_driver_shutdown_flag(); }

  // IMU interface that acknowledges every command and hands out `config` in 40-byte parts.
  std::shared_ptr<FakeHidDevice> add_imu(std::uint16_t product, std::int32_t interface,
                                         std::string config) {
    auto imu = add(kVendorId, product, interface);
    auto sent = std::make_shared<std::size_t>(0);
    imu->set_responder([config, sent](std::span<const std::uint8_t> w) -> std::vector<Reply> {
      const std::uint8_t command = w[8];
      if (command == 0x14) {
        const auto n = static_cast<std::uint32_t>(config.size());
        return {{imu_answer(0x14, {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16),
                                   std::uint8_t(n >> 24)})}};
      }
      if (command == 0x15) {
        const std::size_t take = std::min<std::size_t>(40, config.size() - *sent);
        Bytes part(config.begin() + *sent, config.begin() + *sent + take);
        *sent += take;
        return {{imu_answer(0x15, part)}};
      }
      return {{imu_answer(command, {})}};
    });
    return imu;
  }

  // MCU interface answering serial, display-mode read and display-mode apply.
  std::shared_ptr<FakeHidDevice> add_mcu(std::uint16_t product, std::int32_t interface,
                                         Bytes mode_answer = {0x00, 0x03}) {
    auto mcu = add(kVendorId, product, interface);
    mcu->set_responder([mode_answer](std::span<const std::uint8_t> w) -> std::vector<Reply> {
      const auto command = mcu_command_of(w);
      if (command == 0x15) return {{mcu_answer(0x15, {0x00, 'A', 'B', '1'})}};
      if (command == 0x07) return {{mcu_answer(0x07, mode_answer)}};
      if (command == 0x08) return {{mcu_answer(0x08, {0x00})}};
      return {{mcu_answer(command, {})}};
    });
    return mcu;
  }

  Glasses add_air(std::string config = kConfig) {
    Glasses g;
    add(kVendorId, 0x0424, 0);  // an interface the driver does not use
    g.imu = add_imu(0x0424, 3, std::move(config));
    g.mcu = add_mcu(0x0424, 4);
    return g;
  }

  static std::vector<Bytes> mcu_commands(const FakeHidDevice& device, std::uint16_t command) {
    std::vector<Bytes> out;
    for (const auto& w : device.written()) {
      if (w.size() == 65 && w[1] == 0xFD && mcu_command_of(w) == command) out.push_back(w);
    }
    return out;
  }
};

TEST_F(XrealAirDriverTest, opens_an_air_reads_its_config_and_streams) {
  auto g = add_air();
  auto device = open_xreal_air();
  ASSERT_TRUE(device) << device.error().display();
  EXPECT_EQ((*device)->model_name(), "XREAL Air");

  const std::array<std::uint8_t, 1> off{0}, on{1};
  const std::vector<Bytes> expected_imu = {
      as_bytes(imu_packet(0x19, off)), as_bytes(imu_packet(0x14, {})),
      as_bytes(imu_packet(0x15, {})), as_bytes(imu_packet(0x15, {})),
      as_bytes(imu_packet(0x19, on))};
  EXPECT_EQ(g.imu->written(), expected_imu);
  // The open reads the serial number once before the host-time thread starts.
  ASSERT_GE(g.mcu->written().size(), 1u);
  EXPECT_EQ(g.mcu->written()[0], as_bytes(mcu_packet(0x15, {})));

  g.imu->queue_input(imu_report(5'000'000, 10000, -10000), 2ms);
  auto event = (*device)->read_event().wait();
  ASSERT_TRUE(event) << event.error().display();
  const auto& s = std::get<glasses_event::AccGyro>(*event);
  EXPECT_EQ(s.timestamp, 5000u);
  // Gyro bias (0, 0, 0.25): its third component lands on y.
  EXPECT_FLOAT_EQ(s.gyroscope[0], 0.017453292f);
  EXPECT_FLOAT_EQ(s.gyroscope[1], 0.25f);
  EXPECT_FLOAT_EQ(s.gyroscope[2], 0.0f);
  EXPECT_FLOAT_EQ(s.accelerometer[0], 0.5f);
  EXPECT_FLOAT_EQ(s.accelerometer[2], -9.81f);

  auto timeout = (*device)->read_event().wait();
  ASSERT_FALSE(timeout);
  EXPECT_TRUE(timeout.error().is<driver_error::PacketTimeout>());

  EXPECT_EQ((*device)->serial_number().wait(), std::string("AB1"));
  EXPECT_EQ((*device)->supported_settings(), std::vector{GlassSettingKind::DisplayMode});
  EXPECT_EQ((*device)->read_setting(GlassSettingKind::DisplayMode).wait(),
            GlassSetting(ar_driver_utils::glass_setting::DisplayMode{DisplayMode::Stereo}));
  auto applied = (*device)
                     ->apply_setting(ar_driver_utils::glass_setting::DisplayMode{
                         DisplayMode::StereoHighRefreshRate})
                     .wait();
  EXPECT_TRUE(applied) << applied.error().display();
  const std::array<std::uint8_t, 1> nine{9};
  EXPECT_EQ(mcu_commands(*g.mcu, 0x08), std::vector<Bytes>{as_bytes(mcu_packet(0x08, nine))});
}

TEST_F(XrealAirDriverTest, report_framing_and_failures) {
  auto g = add_air();
  auto device = open_xreal_air();
  ASSERT_TRUE(device);
  Bytes shifted(65, 0);
  const auto good = imu_report(7'000, 0, 0);
  std::copy(good.begin(), good.end(), shifted.begin() + 1);
  shifted[0] = 0x77;
  g.imu->queue_input({0x01, 0x02, 0x00});              // under 4 bytes
  g.imu->queue_input({0x01, 0x02, 0x00, 0x00});        // a cut-off report is no sample
  g.imu->queue_input({0x09, 0x09, 0x09, 0x09, 0x09});  // foreign report
  g.imu->queue_input(shifted);                         // one leading byte
  auto event = (*device)->read_event().wait();
  ASSERT_TRUE(event) << event.error().display();
  EXPECT_EQ(std::get<glasses_event::AccGyro>(*event).timestamp, 7u);

  g.imu->queue_input(good);
  set_driver_shutdown_flag();
  auto shutting = (*device)->read_event().wait();
  ASSERT_FALSE(shutting);
  EXPECT_TRUE(shutting.error().is<driver_error::PacketTimeout>());
  reset_driver_shutdown_flag();

  g.imu->unplug();
  auto gone = (*device)->read_event().wait();
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().is<driver_error::HidError>());
}

TEST_F(XrealAirDriverTest, no_mcu_means_imu_only_with_warnings) {
  test_support::LogCapture log({"glasses_drivers::xreal_air", "glasses_drivers::xreal_air::util"});
  auto imu = add_imu(0x0424, 3, kConfig);
  auto device = open_xreal_air();
  ASSERT_TRUE(device);
  std::vector<std::string> warnings;
  for (const auto& line : log.lines_by_logger()) {
    if (line.find("|warning|") != std::string::npos) warnings.push_back(line);
  }
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0],
            "glasses_drivers::xreal_air::util|warning|open_nreal_endpoint: wanted Mcu "
            "(interface=4) for Air, but only found interfaces [3] for this vendor/model");
  EXPECT_EQ(warnings[1],
            "glasses_drivers::xreal_air|warning|XrealAir: MCU endpoint not opened for XREAL "
            "Air: Glasses not found; continuing IMU-only");
  EXPECT_EQ(warnings[2],
            "glasses_drivers::xreal_air|warning|XrealAir: MCU interface not found for XREAL Air; "
            "continuing IMU-only (serial number and display-mode settings won't be available)");

  auto& d = **device;
  EXPECT_TRUE(d.serial_number().wait().error().is<driver_error::NotSupported>());
  EXPECT_TRUE(d.read_setting(GlassSettingKind::DisplayMode)
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());
  EXPECT_TRUE(d.read_setting(GlassSettingKind::Brightness)
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());
  EXPECT_TRUE(d.apply_setting(ar_driver_utils::glass_setting::Brightness{3})
                  .wait()
                  .error()
                  .is<driver_error::NotImplemented>());
}

TEST_F(XrealAirDriverTest, opening_failures) {
  EXPECT_TRUE(open_xreal_air().error().is<driver_error::NotFound>());
  add(kVendorId, 0x0999, 3);  // not an XREAL Air product
  EXPECT_TRUE(open_xreal_air().error().is<driver_error::NotFound>());
  add_mcu(0x0424, 4);  // an Air without its IMU interface
  EXPECT_TRUE(open_xreal_air().error().is<driver_error::NotFound>());
}

TEST_F(XrealAirDriverTest, broken_config_leaves_zero_biases) {
  struct Case {
    std::function<void(FakeHidDevice&)> script;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {[](FakeHidDevice& d) {
         d.on_write(as_bytes(imu_packet(0x14, {})), {{imu_answer(0x14, {1, 2})}});
       },
       "Invalid config length"},
      {[](FakeHidDevice& d) {
         d.on_write(as_bytes(imu_packet(0x14, {})), {{imu_answer(0x14, {0, 0, 0, 0x80})}});
       },
       "Invalid config length"},
      {[](FakeHidDevice& d) {
         d.on_write(as_bytes(imu_packet(0x14, {})), {{imu_answer(0x14, {100, 0, 0, 0})}});
         d.on_write(as_bytes(imu_packet(0x15, {})), {{imu_answer(0x15, {})}});
       },
       "Invalid glasses config (transfer stalled)"},
      {[](FakeHidDevice& d) {
         d.on_write(as_bytes(imu_packet(0x14, {})), {{imu_answer(0x14, {2, 0, 0, 0})}});
         d.on_write(as_bytes(imu_packet(0x15, {})), {{imu_answer(0x15, {0xC3, 0x28})}});
       },
       "Invalid glasses config (not utf-8)"},
      {[](FakeHidDevice& d) {
         d.on_write(as_bytes(imu_packet(0x14, {})), {{imu_answer(0x14, {2, 0, 0, 0})}});
         d.on_write(as_bytes(imu_packet(0x15, {})), {{imu_answer(0x15, {'{', '['})}});
       },
       "Invalid glasses config format (JSON parse error)"},
      {[](FakeHidDevice& d) { d.on_write(as_bytes(imu_packet(0x14, {})), {}); }, "Packet timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    test_support::LogCapture log({"glasses_drivers::xreal_air::imu_device"});
    auto backend = std::make_shared<hidapi_wrapper::fake::FakeHidBackend>();
    hidapi_wrapper::ScopedHidBackend scope{std::shared_ptr<hidapi_wrapper::HidBackend>(backend)};
    auto imu = backend->add_device(hidapi_wrapper::fake::device_info(kVendorId, 0x0424, 3, "/i"));
    c.script(*imu);
    imu->set_responder([](std::span<const std::uint8_t> w) -> std::vector<Reply> {
      return {{imu_answer(w[8], {})}};
    });
    auto device = xreal_air::open_xreal_air_driver();
    ASSERT_TRUE(device) << device.error().display();
    EXPECT_EQ((*device)->calibration().gyro_bias, (Vec3{}));
    const auto lines = log.lines_by_logger();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "glasses_drivers::xreal_air::imu_device|warning|XrealAir IMU: failed to "
                        "parse config: " +
                            c.warning),
              lines.end());
    // The stream is turned on all the same.
    const std::array<std::uint8_t, 1> on{1};
    EXPECT_EQ(imu->written().back(), as_bytes(imu_packet(0x19, on)));
  }
}

class McuExchangeTest : public XrealAirDriverTest {
 protected:
  void SetUp() override {
    device_ = add(kVendorId, 0x0424, 4);
    link_ = std::make_unique<McuLink>(std::move(*backend_->open(kVendorId, 0x0424).wait()));
  }
  std::shared_ptr<FakeHidDevice> device_;
  std::unique_ptr<McuLink> link_;
};

TEST_F(McuExchangeTest, skips_unrelated_packets_and_rejects_bad_ones) {
  const Bytes serial = as_bytes(mcu_packet(0x15, {}));
  device_->on_write(
      serial, {{mcu_answer(0x99, {1})}, {mcu_answer(0x98, {2})}, {mcu_answer(0x15, {0, 'X'})}});
  EXPECT_EQ(run_mcu_command(link_.get(), 0x15, {}), (Bytes{0, 'X'}));
  EXPECT_EQ(device_->read_calls(), 3);

  std::vector<Reply> unrelated(64, Reply{mcu_answer(0x99, {})});
  unrelated.push_back({mcu_answer(0x15, {})});
  device_->on_write(as_bytes(mcu_packet(0x07, {})), unrelated);
  EXPECT_EQ(run_mcu_command(link_.get(), 0x07, {}).error(),
            DriverError(driver_error::Other{"Received too many unrelated packets"}));

  Bytes too_long = mcu_answer(0x02, {});
  too_long[5] = 200;  // data past the packet
  Bytes not_mcu = mcu_answer(0x03, {});
  not_mcu[0] = 0x00;
  device_->on_write(as_bytes(mcu_packet(0x02, {})), {{too_long}});
  device_->on_write(as_bytes(mcu_packet(0x03, {})), {{not_mcu}, {mcu_answer(0x03, {})}});
  for (std::uint16_t command : {0x02, 0x03}) {
    EXPECT_EQ(run_mcu_command(link_.get(), command, {}).error(),
              DriverError(driver_error::Other{"Malformed packet received"}));
  }
  EXPECT_TRUE(run_mcu_command(link_.get(), 0x04, {}).error().is<driver_error::PacketTimeout>());
  EXPECT_TRUE(run_mcu_command(nullptr, 0x04, {}).error().is<driver_error::NotSupported>());
  device_->fail_writes("gone", 1);
  EXPECT_TRUE(run_mcu_command(link_.get(), 0x04, {}).error().is<driver_error::HidError>());
}

TEST_F(McuExchangeTest, imu_command_bounds) {
  const Bytes big(57, 1);
  EXPECT_EQ(send_imu_command(link_->handle.get(), 0x19, big).error(),
            DriverError(driver_error::Other{"Couldn't get acknowledgement to command"}));
  EXPECT_TRUE(device_->written().empty());
  std::vector<Reply> noise(64, Reply{mcu_answer(0x01, {})});
  device_->on_write(as_bytes(imu_packet(0x19, {})), noise);
  EXPECT_EQ(send_imu_command(link_->handle.get(), 0x19, {}).error(),
            DriverError(driver_error::Other{"Couldn't get acknowledgement to command"}));
  EXPECT_TRUE(send_imu_command(nullptr, 0x19, {}).error().is<driver_error::NotFound>());
}

TEST_F(XrealAirDriverTest, serial_falls_back_to_product_id) {
  add_imu(0x0425, 2, kConfig);
  auto mcu = add(kVendorId, 0x0425, 0);
  mcu->on_write(as_bytes(mcu_packet(0x15, {})), {{mcu_answer(0x15, {0, 0xFF, 0xFE})}});
  auto device = open_xreal_air();
  ASSERT_TRUE(device);
  EXPECT_EQ((*device)->model_name(), "XREAL Air 2 Ultra");
  EXPECT_EQ((*device)->serial_number().wait(), std::string("1061"));
}

TEST_F(XrealAirDriverTest, display_mode_tables) {
  struct Case {
    std::uint16_t product;
    Bytes answer;
    std::optional<DisplayMode> mode;
    const char* error;
  };
  const std::vector<Case> cases = {
      {0x0424, {0, 1}, DisplayMode::Normal, nullptr},
      {0x0424, {0, 4}, DisplayMode::NormalHighRefreshRate, nullptr},
      {0x0424, {0, 5}, DisplayMode::Normal, nullptr},
      {0x0424, {0, 8}, DisplayMode::HalfSBS, nullptr},
      {0x0424, {0, 9}, DisplayMode::NormalHighRefreshRate, nullptr},
      {0x0424, {0, 17}, std::nullopt, "Unknown display mode"},
      {0x0424, {0}, std::nullopt, "Invalid display mode response"},
      {0x0440, {0x00, 0x0B, 0, 0, 0}, DisplayMode::NormalHighRefreshRate, nullptr},
      {0x0440, {0x03, 0, 0, 0, 0}, DisplayMode::Stereo, nullptr},
      {0x0440, {0x04, 0, 0, 0, 0}, DisplayMode::StereoHighRefreshRate, nullptr},
      {0x0440, {0x00, 0x11, 0, 0, 0}, DisplayMode::NormalHighRefreshRate, nullptr},
      {0x0440, {0, 0, 0, 0, 0}, std::nullopt, "Unknown display mode"},
      {0x0440, {0, 1, 1, 0, 0}, std::nullopt, "Unknown display mode"},
      {0x0440, {0, 3, 0, 0}, std::nullopt, "Invalid XBX display mode response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.product << " answer of " << c.answer.size());
    auto backend = std::make_shared<hidapi_wrapper::fake::FakeHidBackend>();
    auto mcu =
        backend->add_device(hidapi_wrapper::fake::device_info(kVendorId, c.product, 0, "/m"));
    mcu->on_write(as_bytes(mcu_packet(0x07, {})), {{mcu_answer(0x07, c.answer)}});
    auto link = std::make_shared<McuLink>(std::move(*backend->open(kVendorId, c.product).wait()));
    const auto model = *ar_driver_utils::xreal_model_from_product_id(c.product);
    XrealAirDriver driver(backend, nullptr, {}, link, c.product, model);
    auto read = driver.read_setting(GlassSettingKind::DisplayMode).wait();
    if (c.mode) {
      EXPECT_EQ(read, GlassSetting(ar_driver_utils::glass_setting::DisplayMode{*c.mode}));
    } else {
      EXPECT_EQ(read.error(), DriverError(driver_error::Other{c.error}));
    }
  }
}

TEST_F(XrealAirDriverTest, xbx_activation_then_imu_and_apply_as_four_bytes) {
  auto mcu = add_mcu(0x0440, 0);
  auto imu = add_imu(0x0440, 1, kConfig);
  mcu->queue_input(mcu_answer(0x77, {}));  // stale input, drained first
  auto device = open_xreal_air();
  ASSERT_TRUE(device) << device.error().display();
  EXPECT_EQ((*device)->model_name(), "XREAL Xbx A01");

  const auto written = mcu->written();
  ASSERT_GE(written.size(), 10u);
  const std::vector<std::uint16_t> order = {0x26, 0x57, 0x12, 0x02, 0x34,
                                            0x35, 0x31, 0x1A, 0x1A, 0x15};
  for (std::size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(mcu_command_of(written[i]), order[i]) << i;
  const std::array<std::uint8_t, 4> one{1, 0, 0, 0};
  const std::array<std::uint8_t, 5> version{'3', '.', '1', '.', '1'};
  EXPECT_EQ(written[2], as_bytes(mcu_packet(0x12, one)));
  EXPECT_EQ(written[6], as_bytes(mcu_packet(0x31, version)));
  // The fake clock starts at 2024-01-01 00:00:00 UTC.
  std::uint64_t t = 0;
  for (int i = 7; i >= 0; --i) t = (t << 8) | written[7][23 + i];
  EXPECT_GE(t, 1'704'067'200'000'000'000ull);
  EXPECT_EQ(written[7][6], 25);

  // XBX models skip the configuration: sync, then stream on.
  const std::array<std::uint8_t, 1> on{1};
  EXPECT_EQ(imu->written(),
            (std::vector<Bytes>{as_bytes(imu_packet(0x1A, {})), as_bytes(imu_packet(0x19, on))}));

  EXPECT_TRUE((*device)
                  ->apply_setting(ar_driver_utils::glass_setting::DisplayMode{DisplayMode::HalfSBS})
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());
  EXPECT_TRUE(mcu_commands(*mcu, 0x08).empty());
  ASSERT_TRUE((*device)
                  ->apply_setting(ar_driver_utils::glass_setting::DisplayMode{
                      DisplayMode::StereoHighRefreshRate})
                  .wait());
  const std::array<std::uint8_t, 4> four{4, 0, 0, 0};
  EXPECT_EQ(mcu_commands(*mcu, 0x08), std::vector<Bytes>{as_bytes(mcu_packet(0x08, four))});
}

TEST_F(XrealAirDriverTest, xbx_without_acknowledgement_goes_on_without_mcu) {
  test_support::LogCapture log({"glasses_drivers::xreal_air"});
  auto mcu = add(kVendorId, 0x0442, 0);  // answers nothing
  add_imu(0x0442, 1, kConfig);
  auto device = open_xreal_air_driver();
  ASSERT_TRUE(device);
  EXPECT_FALSE((*device)->has_mcu());
  EXPECT_EQ(mcu->written().size(), 1u);
  const auto lines = log.lines_by_logger();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "glasses_drivers::xreal_air|warning|XrealAir: XBX activation failed: XBX "
                      "MCU command 0x26 timed out, continuing without MCU"),
            lines.end());
}

TEST_F(XrealAirDriverTest, host_time_thread_syncs_drains_and_stops_promptly) {
  auto g = add_air();
  auto device = open_xreal_air();
  ASSERT_TRUE(device);
  g.mcu->queue_input(mcu_answer(0x44, {}));
  g.mcu->queue_input(mcu_answer(0x45, {}));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (mcu_commands(*g.mcu, 0x1A).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  const auto syncs = mcu_commands(*g.mcu, 0x1A);
  ASSERT_GE(syncs.size(), 2u);
  EXPECT_EQ(g.mcu->pending_input(), 0u);
  for (std::size_t i = 0; i < 65; ++i) {
    const bool time_or_crc = (i >= 2 && i <= 5) || (i >= 23 && i <= 30);
    if (!time_or_crc) {
      EXPECT_EQ(syncs[0][i], syncs[1][i]) << i;
    }
  }
  // Commands still get their answers while the thread runs.
  EXPECT_EQ((*device)->serial_number().wait(), std::string("AB1"));
  const auto started = std::chrono::steady_clock::now();
  device->reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 90ms);
  EXPECT_EQ(g.mcu->open_handles(), 0);
  EXPECT_EQ(g.imu->open_handles(), 0);
}

}  // namespace
}  // namespace glasses_drivers::xreal_air
