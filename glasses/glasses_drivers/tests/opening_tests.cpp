#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/glasses_opening.h"
#include "glasses/glasses_drivers/rayneo/rayneo.h"
#include "glasses/glasses_drivers/rokid/rokid.h"
#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/xreal_one/xreal_one.h"
#include "shared/test_support/captured_stdout.h"

namespace {

using namespace glasses_drivers;
using ar_driver_utils::GlassSettingKind;
using hidapi_wrapper::fake::Reply;
using hidapi_wrapper::fake::Report;
using std::chrono::milliseconds;
namespace kind = ar_driver_utils::ar_device;

class Opening : public glasses_drivers::test_support::FakeHidTest {
 protected:
  OpeningTargets loopback() {
    OpeningTargets t;
    t.xreal_one.host = "127.0.0.1";
    t.xreal_one.stream_port = stream_.port();
    t.xreal_one.command_port = command_.port();
    return t;
  }
  glasses_drivers::test_support::LoopbackListener stream_;
  glasses_drivers::test_support::LoopbackListener command_;
};

// ---- dispatch by kind ----

TEST_F(Opening, kinds_without_glasses_fail_without_touching_attached_ones) {
  auto rokid = add(0x04D2, 0x0680);
  const std::pair<ar_driver_utils::ArDeviceType, std::string> cases[] = {
      {kind::Virtual{}, "Glasses not found"},
      {kind::OpenXR{}, "Glasses not found"},
      {kind::VitureBle{}, "Bluetooth feature not enabled or not supported on this platform"},
  };
  for (const auto& [k, text] : cases) {
    auto opened = open_glasses_by_type(k, std::nullopt).wait();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().display(), text);
  }
  EXPECT_EQ(rokid->open_count(), 0);
}

TEST_F(Opening, probing_with_nothing_attached_tries_every_kind_in_order) {
  glasses_drivers::test_support::LogCapture log({"glasses_drivers"});
  auto opened = open_any_glasses(std::nullopt, loopback()).wait();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(), "Glasses not found");

  const auto lines = log.lines_by_logger();
  const std::vector<std::string> kinds = {"Xreal",  "XrealOne", "Viture", "Rokid",
                                          "RayNeo", "InAir",    "Nreal",  "OpenXR"};
  ASSERT_EQ(lines.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(
        lines[i].rfind("glasses_drivers|debug|load_glasses: " + kinds[i] + " not available: ", 0),
        0u)
        << lines[i];
  }
  EXPECT_EQ(lines[1],
            "glasses_drivers|debug|load_glasses: XrealOne not available: Glasses not found");
  EXPECT_EQ(lines[7],
            "glasses_drivers|debug|load_glasses: OpenXR not available: Glasses not found");
}

TEST_F(Opening, probing_takes_the_first_kind_that_opens_and_leaves_the_others) {
  auto rayneo = add(0x1BBB, 0xAF50);
  auto rokid = add(0x04D2, 0x0680, 0, "Rokid Max");
  auto opened = open_any_glasses(std::nullopt, loopback()).wait();
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)->model_name(), "Rokid Max");
  EXPECT_EQ(rayneo->open_count(), 0);

  add(0x3318, 0x0437);  // XREAL One is tried before Rokid
  auto second = open_any_glasses(std::nullopt, loopback()).wait();
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)->model_name(), "Xreal One");
  EXPECT_EQ(rokid->open_count(), 1);
}

TEST_F(Opening, a_named_kind_that_fails_is_reported_not_replaced_by_other_glasses) {
  auto rokid = add(0x04D2, 0x0680);
  auto opened = open_glasses(kind::Remote{"192.0.2.1:4242"}, std::nullopt).wait();
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().is<driver_error::IoError>()) << opened.error().display();
  EXPECT_FALSE(open_glasses(kind::RayNeo{}, std::nullopt).wait());
  EXPECT_EQ(rokid->open_count(), 0);

  auto probed = open_glasses(std::nullopt, std::nullopt, loopback()).wait();
  ASSERT_TRUE(probed);
  EXPECT_EQ((*probed)->model_name(), "Rokid Air");
}

// ---- XREAL One ----

TEST_F(Opening, xreal_one_is_the_first_accepted_product_reached_over_its_link) {
  add(0x3318, 0x0424);  // an XREAL Air product: not XREAL One
  add(0x3318, 0x0400);  // refused by the XREAL One models, dropped silently
  add(0x0B05, 0x0435);
  auto opened = xreal_one::open_xreal_one(loopback().xreal_one);
  ASSERT_TRUE(opened) << opened.error().display();
  auto& glasses = **opened;
  EXPECT_EQ(glasses.product_id(), 0x0435);
  EXPECT_EQ(glasses.model_name(), "Xreal OnePro");
  EXPECT_EQ(glasses.pitch_adjustment(), -35.0f);
  EXPECT_EQ(glasses.serial_number().wait(), "1077");
  EXPECT_EQ(
      glasses.supported_settings(),
      (std::vector<GlassSettingKind>{GlassSettingKind::DisplayMode, GlassSettingKind::Brightness,
                                     GlassSettingKind::ElectrochromicFilm}));
  EXPECT_EQ(glasses.setting_max_value(GlassSettingKind::Brightness), 10);
  EXPECT_GE(stream_.accept_one(), 0);
  EXPECT_GE(command_.accept_one(), 0);
}

TEST(XrealOneLink, the_glasses_address_unless_the_process_runs_on_fakes) {
  EXPECT_EQ(xreal_one::default_link().host, "169.254.2.1");
  EXPECT_EQ(xreal_one::default_link().stream_port, 52998);
  EXPECT_EQ(xreal_one::default_link().command_port, 52999);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("ORVELXR_PLATFORM", "fake", 1);
        std::exit(xreal_one::default_link().host == "127.0.0.1" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Opening, xreal_one_without_its_product_makes_no_network_attempt) {
  add(0x3318, 0x0424);
  auto opened = xreal_one::open_xreal_one(loopback().xreal_one);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(), "Glasses not found");
  EXPECT_FALSE(stream_.has_pending());
}

TEST_F(Opening, xreal_one_link_failures_are_io_errors_and_close_the_first_connection) {
  add(0x3318, 0x0437);
  auto no_peer = loopback().xreal_one;
  no_peer.stream_port = glasses_drivers::test_support::closed_port();
  EXPECT_EQ(xreal_one::open_xreal_one(no_peer).error().display(), "I/O error: Connection refused");

  auto half = loopback().xreal_one;
  half.command_port = glasses_drivers::test_support::closed_port();
  EXPECT_EQ(xreal_one::open_xreal_one(half).error().display(), "I/O error: Connection refused");
  const int accepted = stream_.accept_one();
  ASSERT_GE(accepted, 0);
  char byte = 0;
  EXPECT_EQ(::recv(accepted, &byte, 1, 0), 0) << "the stream connection was left open";
}

// ---- RayNeo ----

Report rayneo_info(std::uint8_t model_code) {
  Report r(64, 0);
  r[0] = 0x99;
  r[1] = 0xC8;
  r[8] = 0x20;
  r[21] = model_code;
  return r;
}

TEST_F(Opening, rayneo_takes_its_model_from_the_device_information) {
  auto glasses = add(0x1BBB, 0xAF50);
  glasses->on_write({0x00, 0x66, 0x00}, {Reply{rayneo_info(0x25), milliseconds(10)},
                                         Reply{rayneo_info(0x38), milliseconds(20)}});
  auto opened = rayneo::open_rayneo();
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ((*opened)->model(), RayneoModel::RayneoAir3sPro);
  EXPECT_EQ((*opened)->model_name(), "RayNeo Air 3s Pro");
  EXPECT_EQ((*opened)->pitch_adjustment(), 15.0f);
  ASSERT_TRUE((*opened)->device_info());
  EXPECT_EQ((*opened)->device_info()->model_code(), 0x38);
  EXPECT_EQ(glasses->written(),
            (std::vector<Report>{{0x00, 0x66, 0x00, 0x00}, {0x00, 0x66, 0x01, 0x00}}));
  EXPECT_EQ(glasses->blocking_mode(), true);
}

TEST_F(Opening, rayneo_after_nine_silent_reads_keeps_the_candidate_model) {
  auto gt = add(0x3941, 0xAF50);
  auto opened = rayneo::open_rayneo();
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)->model(), RayneoModel::RayneoGT);
  EXPECT_FALSE((*opened)->device_info());
  EXPECT_EQ(gt->read_calls(), 10);  // nine queries, one after the stream start
  EXPECT_EQ(backend_->virtual_clock().steady_now(), milliseconds(10 * 250));
}

TEST_F(Opening, rayneo_read_errors_are_printed_and_retried) {
  auto glasses = add(0x1BBB, 0xAF50);
  glasses->fail_reads("broken", 2);
  glasses->on_write({0x00, 0x66, 0x00}, {Reply{rayneo_info(0x41), milliseconds(0)}});
  ::test_support::capture_stdout();
  auto opened = rayneo::open_rayneo();
  EXPECT_EQ(::test_support::captured_stdout(),
            "Rayneo read error: HID error: broken\nRayneo read error: HID error: broken\n");
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)->model_name(), "RayNeo GT MAX");
  EXPECT_EQ((*opened)->pitch_adjustment(), 50.0f);
}

TEST_F(Opening, rayneo_prefers_usage_one_then_usage_two_then_interface_zero_or_five) {
  glasses_drivers::test_support::LogCapture log({"glasses_drivers::rayneo"});
  auto third = add(0x1BBB, 0xAF50, 3);
  auto zero = add(0x1BBB, 0xAF50, 0);
  ASSERT_TRUE(rayneo::open_rayneo());
  EXPECT_EQ(zero->open_count(), 1);
  EXPECT_EQ(third->open_count(), 0);
  ASSERT_EQ(log.lines_by_logger().size(), 1u);
  EXPECT_EQ(log.lines_by_logger()[0],
            "glasses_drivers::rayneo|debug|Found RayneoCandidate { info: DeviceInfo { vendor_id: "
            "0x1BBB, product_id: 0xAF50, path: \"/dev/hidraw1\" }, model: Rayneo } with "
            "interface 0 or 5");

  auto with_usage = [&](std::uint16_t usage, std::int32_t interface_number) {
    auto info = hidapi_wrapper::fake::device_info(0x1BBB, 0xAF50, interface_number,
                                                  "/dev/usage" + std::to_string(usage));
    info.usage_page = 0xFF00;
    info.usage = usage;
    return backend_->add_device(info);
  };
  auto usage2 = with_usage(2, 1);
  auto usage1 = with_usage(1, 2);
  ASSERT_TRUE(rayneo::open_rayneo());
  EXPECT_EQ(usage1->open_count(), 1);
  EXPECT_EQ(usage2->open_count(), 0);
}

TEST_F(Opening, rayneo_hid_failures) {
  EXPECT_EQ(rayneo::open_rayneo().error().display(), "Glasses not found");
  auto glasses = add(0x1BBB, 0xAF50);
  glasses->fail_open();
  EXPECT_EQ(rayneo::open_rayneo().error().display(), "Failed to open HID device");
  glasses->fail_open(false);
  glasses->fail_writes("write failed", 1);
  EXPECT_EQ(rayneo::open_rayneo().error().display(), "HID error: write failed");
  EXPECT_EQ(glasses->open_handles(), 0);
}

// ---- Rokid ----

TEST_F(Opening, rokid_model_from_its_product_text_and_non_blocking_reads) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "Rokid Air"},
      {"Rokid Max", "Rokid Max"},
      {"Glasses by Rokid Max 2", "Rokid Max"},
      {"rokid max", "Rokid Air"},
  };
  for (const auto& [product, name] : cases) {
    auto glasses = add(0x04D2, 0x0680, 0, product);
    auto opened = rokid::open_rokid();
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)->model_name(), name) << product.value_or("(none)");
    EXPECT_EQ(glasses->blocking_mode(), false);
    glasses->unplug();
  }
}

TEST_F(Opening, rokid_failures) {
  EXPECT_EQ(rokid::open_rokid().error().display(), "Glasses not found");
  auto glasses = add(0x04D2, 0x0680);
  glasses->fail_set_blocking("no mode");
  EXPECT_EQ(rokid::open_rokid().error().display(), "HID error: no mode");
  EXPECT_EQ(glasses->open_handles(), 0);
}

}  // namespace
