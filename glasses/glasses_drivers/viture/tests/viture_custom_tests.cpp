// The VITURE HID driver against scripted glasses: the start-up exchanges of both forms, the
// choice of interfaces, orientations from IMU reports, and the release.

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/viture/viture_custom.h"
#include "shared/test_support/captured_stdout.h"

namespace glasses_drivers::viture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using hidapi_wrapper::fake::FakeHidDevice;
using std::chrono::microseconds;

constexpr std::uint16_t kLuma = 0x1131;
constexpr std::uint16_t kPro2 = 0x1301;

Bytes gen1(std::uint16_t command, const Bytes& payload) {
  return build_gen1_packet(crc16_xmodem_table(), command, payload);
}

// An input report as the glasses send it: the packet without a report id.
Bytes gen1_input(std::uint16_t command, const Bytes& payload) {
  const auto report = gen1(command, payload);
  return Bytes(report.begin() + 1, report.end());
}

Bytes gen2_imu(float w, float x, float y, float z, std::size_t payload_size = 24) {
  Bytes payload(payload_size, 0);
  const float v[4] = {w, x, y, z};
  for (std::size_t k = 0; k < 4 && 8 + 4 * k + 4 <= payload_size; ++k) {
    std::memcpy(&payload[8 + 4 * k], &v[k], 4);
  }
  return build_gen2_packet(kGen2ImuReport, payload);
}

class VitureCustom : public test_support::FakeHidTest {
 protected:
  void TearDown() override { reset_driver_shutdown_flag(); }

  std::shared_ptr<FakeHidDevice> viture(std::uint16_t product, std::int32_t number,
                                        std::optional<std::string> serial = std::nullopt) {
    return backend_->add_device(hidapi_wrapper::fake::device_info(
        kVitureVendorId, product, number, "/dev/hidraw" + std::to_string(next_path_++),
        std::nullopt, std::move(serial)));
  }

  VitureCustomDriver& custom(ChosenDriver& chosen) {
    return dynamic_cast<VitureCustomDriver&>(*chosen.driver);
  }

  microseconds now() { return backend_->virtual_clock().steady_now(); }
};

TEST_F(VitureCustom, gen1_starts_with_two_commands_reads_orientations_and_switches_off_on_release) {
  auto command = viture(kLuma, 1);
  auto imu = viture(kLuma, 0);
  auto opened = open_custom_driver(VitureModel::Luma, kLuma);
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ(opened->product_id, kLuma);
  EXPECT_EQ(opened->model, VitureModel::Luma);
  EXPECT_EQ(custom(*opened).form(), VitureCustomDriver::Form::Gen1);
  EXPECT_EQ(command->written(), (std::vector<Bytes>{gen1(0x15, {0x01}), gen1(0x18, {0x01})}));
  EXPECT_TRUE(imu->written().empty());
  EXPECT_EQ(opened->driver->serial_number(), std::nullopt);

  imu->queue_input(gen1_input(0x33, Bytes(12, 0)));
  auto event = opened->driver->read_event().wait();
  ASSERT_TRUE(event) << event.error().display();
  EXPECT_EQ(*event, GlassesEvent(glasses_event::Quat{1, 0, 0, 0, std::nullopt}));

  auto applied =
      opened->driver->apply_setting(ar_driver_utils::glass_setting::Brightness{3}).wait();
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().display(), "Not implemented for these glasses");
  EXPECT_FALSE(opened->driver->read_setting(ar_driver_utils::GlassSettingKind::Volume).wait());

  ::test_support::capture_stdout();
  opened->driver.reset();
  EXPECT_EQ(::test_support::captured_stdout(), "Dropping Viture\n");
  EXPECT_EQ(command->written().back(), gen1(0x15, {0x00}));
  EXPECT_EQ(command->open_handles() + imu->open_handles(), 0);
}

TEST_F(VitureCustom, gen1_silence_and_undecodable_reports_are_packet_timeouts_after_a_pause) {
  viture(kLuma, 1);
  auto imu = viture(kLuma, 0);
  auto opened = open_custom_driver(VitureModel::Luma, kLuma);
  ASSERT_TRUE(opened);

  const auto before = now();
  ::test_support::capture_stdout();
  auto silent = opened->driver->read_event().wait();
  imu->queue_input(Bytes(17, 0xFF));
  auto garbled = opened->driver->read_event().wait();
  const auto printed = ::test_support::captured_stdout();
  EXPECT_EQ(printed, "IMU data length invalid: 0\nFailed to parse IMU packet\n");
  ASSERT_FALSE(silent);
  EXPECT_TRUE(silent.error().is<driver_error::PacketTimeout>());
  ASSERT_FALSE(garbled);
  EXPECT_TRUE(garbled.error().is<driver_error::PacketTimeout>());
  EXPECT_EQ(now() - before, microseconds(250'000 + 2'000 + 2'000));

  // An unplugged IMU interface is reported, not hidden behind endless time-outs.
  imu->fail_reads("device gone");
  auto failed = opened->driver->read_event().wait();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "HID error: device gone");

  set_driver_shutdown_flag();
  const int reads = imu->read_calls();
  EXPECT_TRUE(opened->driver->read_event().wait().error().is<driver_error::PacketTimeout>());
  EXPECT_EQ(imu->read_calls(), reads);
  ::test_support::capture_stdout();
  opened->driver.reset();
  ::test_support::captured_stdout();
}

TEST_F(VitureCustom, gen1_failed_imu_on_write_releases_with_an_imu_off_command) {
  auto command = viture(kLuma, 1);
  viture(kLuma, 0);
  command->fail_writes("pipe broken", 1);
  ::test_support::capture_stdout();
  auto opened = open_custom_driver(VitureModel::Luma, kLuma);
  EXPECT_EQ(::test_support::captured_stdout(), "Dropping Viture\n");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(), "HID error: pipe broken");
  EXPECT_EQ(command->written(), (std::vector<Bytes>{gen1(0x15, {0x00})}));
}

TEST_F(VitureCustom, gen1_pairs_only_interfaces_of_the_same_glasses) {
  // Interface 1 of a Luma, interface 0 of another product, and a Luma of another serial.
  auto command = viture(kLuma, 1, "A1");
  viture(0x1011, 0, "B2");
  viture(kLuma, 0, "C3");
  auto refused = open_custom_driver(VitureModel::Luma, kLuma);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "Glasses not found");
  EXPECT_EQ(command->open_handles(), 0);

  auto imu = viture(kLuma, 0, "A1");
  ::test_support::capture_stdout();
  auto opened = open_custom_driver(VitureModel::Luma, kLuma);
  ASSERT_TRUE(opened);
  imu->queue_input(gen1_input(0x33, Bytes(12, 0)));
  EXPECT_TRUE(opened->driver->read_event().wait());
  opened->driver.reset();
  ::test_support::captured_stdout();
}

TEST_F(VitureCustom, gen1_without_its_imu_interface_falls_back_to_an_attached_pro2) {
  viture(kLuma, 1);
  auto pro2 = viture(kPro2, 0);
  ::test_support::capture_stdout();
  auto opened = open_custom_driver(VitureModel::Luma, kLuma);
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ(opened->product_id, kPro2);  // the glasses that opened, not the Luma
  EXPECT_EQ(opened->model, VitureModel::Pro2);
  EXPECT_EQ(custom(*opened).form(), VitureCustomDriver::Form::Gen2);
  opened->driver.reset();
  ::test_support::captured_stdout();
  EXPECT_EQ(pro2->written().front(), gen2_report(kGen2SerialCommand));
}

TEST_F(VitureCustom, gen2_reads_the_serial_switches_the_imu_on_and_skips_foreign_packets) {
  viture(kLuma, 0);  // another pair's interface is not taken for the Pro 2
  auto pro2 = viture(kPro2, 0);
  const Bytes answer =
      build_gen2_packet(kGen2SerialAnswer, Bytes{0, ' ', ' ', 'A', 'B', 'C', '1', '2', '3', 0, 0});
  pro2->on_write(gen2_report(kGen2SerialCommand), {{answer}});
  auto opened = open_custom_driver(VitureModel::Pro2, kPro2);
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ(opened->driver->serial_number(), std::string("ABC123"));
  const auto written = pro2->written();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(Bytes(written[1].begin(), written[1].begin() + 11),
            (Bytes{0x00, 0x10, 0x00, 0x01, 0x03, 0x02, 0x00, 0x03, 0x00, 0x01, 0x02}));

  const Bytes foreign = build_gen2_packet(0x1234, Bytes{1});
  pro2->queue_input(foreign);
  pro2->queue_input(gen2_imu(1, 2, 3, 4, 23));  // too short: skipped like a foreign packet
  pro2->queue_input(gen2_imu(0.5f, 0.5f, 0.5f, 0.5f));
  auto third = opened->driver->read_event().wait();
  ASSERT_TRUE(third) << third.error().display();
  EXPECT_EQ(*third, GlassesEvent(glasses_event::Quat{0.5f, 0.5f, 0.5f, 0.5f, std::nullopt}));

  for (int i = 0; i < 3; ++i) pro2->queue_input(foreign);
  EXPECT_TRUE(opened->driver->read_event().wait().error().is<driver_error::PacketTimeout>());

  Bytes bad_sum = gen2_imu(1, 0, 0, 0);
  bad_sum[6] ^= 1;
  pro2->queue_input(bad_sum);
  pro2->queue_input(gen2_imu(1, 0, 0, 0));
  const int reads = pro2->read_calls();
  EXPECT_TRUE(opened->driver->read_event().wait().error().is<driver_error::PacketTimeout>());
  EXPECT_EQ(pro2->read_calls(), reads + 1);  // no further attempt after a broken packet

  ::test_support::capture_stdout();
  opened->driver.reset();
  EXPECT_EQ(::test_support::captured_stdout(), "Dropping Viture\n");
  EXPECT_EQ(pro2->written().back(), gen2_report(kGen2ImuCommand, Bytes{0, 0}));
}

TEST_F(VitureCustom, gen2_without_a_serial_answer_still_opens) {
  auto pro2 = viture(kPro2, 0);
  const auto before = now();
  auto opened = open_custom_driver(VitureModel::Pro2, kPro2);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->driver->serial_number(), std::nullopt);
  EXPECT_EQ(now() - before, microseconds(150'000 + 100'000));

  pro2->unplug();  // the release's IMU-off write fails silently
  ::test_support::capture_stdout();
  opened->driver.reset();
  EXPECT_EQ(::test_support::captured_stdout(), "Dropping Viture\n");
  EXPECT_EQ(pro2->open_handles(), 0);
}

TEST_F(VitureCustom, no_suitable_interface_is_not_found) {
  viture(kLuma, 2);
  EXPECT_EQ(open_custom_driver(VitureModel::Pro2, kPro2).error().display(), "Glasses not found");
  EXPECT_EQ(open_custom_driver(VitureModel::One, 0x1011).error().display(), "Glasses not found");
}

}  // namespace
}  // namespace glasses_drivers::viture
