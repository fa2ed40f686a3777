#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_error.h"
#include "glasses/glasses_drivers/hid_future.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/hidapi_wrapper/desktop.h"
#include "glasses/glasses_drivers/hidapi_wrapper/fake.h"
#include "glasses/glasses_drivers/tests/test_support.h"

namespace {

using namespace glasses_drivers;
using namespace glasses_drivers::hidapi_wrapper;
using fake::FakeHidBackend;
using fake::Reply;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using Kind = HidApiError::Kind;

// ---- HidFuture ----

TEST(HidFuture, routine_awaiting_many_device_reads_completes_in_one_wait) {
  FakeHidBackend backend;
  auto device = backend.add_device(fake::device_info(1, 2, 0, "/dev/hidraw0"));
  for (int i = 0; i < 64; ++i) device->queue_input({static_cast<std::uint8_t>(i)});
  auto handle = std::move(*backend.open_path("/dev/hidraw0").wait());

  auto sum = deferred([&] {
    int total = 0;
    std::uint8_t buffer[8];
    for (int i = 0; i < 64; ++i) {
      auto n = handle->read_timeout(buffer, 250).wait();
      if (n && *n == 1) total += buffer[0];
    }
    return total;
  });
  EXPECT_EQ(std::move(sum).wait(), 63 * 64 / 2);
}

TEST(HidFuture, deferred_routine_runs_at_first_poll_only) {
  int runs = 0;
  {
    auto unpolled = deferred([&] { return ++runs; });
  }
  EXPECT_EQ(runs, 0);
  auto f = deferred([&] { return ++runs; });
  EXPECT_EQ(f.poll(), 1);
  EXPECT_EQ(runs, 1);
}

TEST(HidFutureDeathTest, wait_on_a_pending_future_ends_the_program_with_its_message) {
  auto pending = HidFuture<int>::from_poll([] { return std::optional<int>(); });
  EXPECT_DEATH(std::move(pending).wait(),
               "HidFuture::wait called on a future that did not resolve on first poll \\(native "
               "hidapi_wrapper backends must never actually await pending work\\)");
}

TEST(HidFutureDeathTest, polling_a_complete_future_again_ends_the_program) {
  auto f = HidFuture<int>::ready(7);
  EXPECT_EQ(f.poll(), 7);
  EXPECT_DEATH(f.poll(), "polled again after it yielded its value");
}

// ---- errors ----

TEST(HidErrors, display_texts) {
  const std::pair<HidApiError, std::string> cases[] = {
      {HidApiError::of(Kind::InitializationError), "Failed to initialize HID API"},
      {HidApiError::of(Kind::OpenHidDeviceError), "Failed to open HID device"},
      {HidApiError::cannot_open(DeviceInfo{}), "Failed to open HID device with device info"},
      {HidApiError::of(Kind::SetBlockingModeError), "Failed to set blocking mode"},
      {HidApiError::of(Kind::WrapSysDeviceError), "Failed to wrap system device"},
      {HidApiError::other("abc"), "HID error: abc"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.display(), text);
}

TEST(DriverErrors, display_texts) {
  const std::pair<DriverError, std::string> cases[] = {
      {DriverError::io(std::error_code(ECONNREFUSED, std::system_category())),
       "I/O error: Connection refused"},
      {DriverError::io("failed to fill whole buffer"), "I/O error: failed to fill whole buffer"},
      {DriverError::hid(HidApiError::other("abc")), "HID error: abc"},
      {DriverError::hid(HidApiError::of(Kind::InitializationError)),
       "Failed to initialize HID API"},
      {driver_error::NotFound{}, "Glasses not found"},
      {driver_error::NotImplemented{}, "Not implemented for these glasses"},
      {driver_error::NotSupported{}, "Not supported"},
      {driver_error::PacketTimeout{}, "Packet timeout"},
      {driver_error::Other{"Viture requires official SDK"}, "Viture requires official SDK"},
      {driver_error::OtherString{"composed 3"}, "composed 3"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.display(), text);
}

TEST(DeviceInfoText, shows_ids_in_upper_hex_and_the_path_quoted) {
  auto info = fake::device_info(0x3318, 0x0424, 3, "/dev/hid\"raw\"0");
  EXPECT_EQ(debug_text(info),
            "DeviceInfo { vendor_id: 0x3318, product_id: 0x0424, path: \"/dev/hid\\\"raw\\\"0\" }");
  EXPECT_EQ(HidApiError::cannot_open(info).debug(),
            "OpenHidDeviceWithDeviceInfoError { device_info: " + debug_text(info) + " }");
}

TEST(HexString, two_lower_case_digits_per_byte) {
  const std::uint8_t bytes[] = {0x0A, 0xFF};
  EXPECT_EQ(hex_string(bytes), "0aff");
  EXPECT_EQ(hex_string({}), "");
}

// ---- the process's backend ----

TEST(HidBackendCell, a_failed_initialisation_is_tried_once_and_returned_every_time) {
  int attempts = 0;
  HidBackendCell cell([&]() -> HidResult<std::shared_ptr<HidBackend>> {
    ++attempts;
    return tl::unexpected(HidApiError::of(Kind::InitializationError));
  });
  for (int i = 0; i < 2; ++i) {
    auto got = cell.get();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().display(), "Failed to initialize HID API");
  }
  EXPECT_EQ(attempts, 1);
}

TEST(HidBackendCell, every_call_shares_the_backend) {
  HidBackendCell cell([]() -> HidResult<std::shared_ptr<HidBackend>> {
    return std::make_shared<FakeHidBackend>();
  });
  EXPECT_EQ(cell.get()->get(), cell.get()->get());
}

TEST(HidApi, fake_platform_gives_the_process_fake_backend) {
  // In a fresh child process, since the process's backend is made once.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("ORVELXR_PLATFORM", "fake", 1);
        auto first = hid_api().wait();
        auto second = hid_api().wait();
        const bool ok = first && second && first->get() == second->get() &&
                        first->get() == fake::process_backend().get();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HidApi, scoped_outcome_replaces_the_backend_and_is_restored) {
  auto backend = std::make_shared<FakeHidBackend>();
  {
    ScopedHidBackend outer{std::shared_ptr<HidBackend>(backend)};
    {
      ScopedHidBackend inner{tl::unexpected(HidApiError::of(Kind::InitializationError))};
      EXPECT_EQ(hid_api().wait().error().display(), "Failed to initialize HID API");
    }
    EXPECT_EQ(hid_api().wait()->get(), backend.get());
  }
}

// ---- opening rules ----

TEST(OpenDevice, by_path_else_by_serial_else_fails_with_the_record) {
  FakeHidBackend backend;
  auto with_path = backend.add_device(fake::device_info(0x35CA, 0x1011, 0, "/dev/hidraw4"));
  auto with_serial = backend.add_device(
      fake::device_info(0x35CA, 0x1011, 1, "/dev/hidraw5", std::nullopt, "SN42"));

  EXPECT_TRUE(open_device(backend, with_path->info()).wait());
  EXPECT_EQ(with_path->open_count(), 1);

  auto no_path = with_serial->info();
  no_path.path.clear();
  EXPECT_TRUE(open_device(backend, no_path).wait());
  EXPECT_EQ(with_serial->open_count(), 1);

  no_path.serial_number.reset();
  auto failed = open_device(backend, no_path).wait();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Kind::OpenHidDeviceWithDeviceInfoError);
  EXPECT_EQ(failed.error().device_info, no_path);
  EXPECT_EQ(failed.error().display(), "Failed to open HID device with device info");
}

TEST(OpenDevice, library_failures_are_open_hid_device_error) {
  FakeHidBackend backend;
  auto device = backend.add_device(fake::device_info(0x0486, 0x573C, 0, "/dev/hidraw0"));
  device->fail_open();
  EXPECT_EQ(open_by_ids(backend, 0x0486, 0x573C).wait().error().display(),
            "Failed to open HID device");
  EXPECT_EQ(open_by_path(backend, "/dev/nothing").wait().error().kind, Kind::OpenHidDeviceError);
}

TEST(Enumerate, sees_interfaces_plugged_in_after_the_first_call) {
  FakeHidBackend backend;
  EXPECT_TRUE(backend.enumerate().wait().empty());
  backend.add_device(fake::device_info(0x3318, 0x0424, 3, "/dev/hidraw0"));
  EXPECT_EQ(backend.enumerate().wait().size(), 1u);
}

// ---- the desktop backend's conversion ----

TEST(DesktopListDevices, copies_every_field_and_drops_texts_that_are_not_unicode) {
  EXPECT_TRUE(desktop::list_devices(nullptr).empty());

  wchar_t bad_serial[] = {0xD800, 0};  // a lone surrogate
  wchar_t maker[] = L"XREAL";
  wchar_t product[] = L"Air 2 \u00e9";
  char path[] = "/dev/hidraw7";
  hid_device_info second{};
  second.path = path;
  second.vendor_id = 0x3318;
  second.product_id = 0x0424;
  second.serial_number = bad_serial;
  second.release_number = 0x0102;
  second.manufacturer_string = maker;
  second.product_string = product;
  second.usage_page = 0xFF00;
  second.usage = 1;
  second.interface_number = 3;
  hid_device_info first = second;
  first.next = &second;
  first.product_string = nullptr;

  const auto listed = desktop::list_devices(&first);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_FALSE(listed[0].product_string);
  const auto& d = listed[1];
  EXPECT_FALSE(d.serial_number);
  EXPECT_EQ(d.manufacturer_string, "XREAL");
  EXPECT_EQ(d.product_string, "Air 2 \xC3\xA9");
  EXPECT_EQ(d.path, "/dev/hidraw7");
  EXPECT_EQ(d.interface_number, 3);
  EXPECT_EQ(d.vendor_id, 0x3318);
  EXPECT_EQ(d.product_id, 0x0424);
  EXPECT_EQ(d.release_number, 0x0102);
  EXPECT_EQ(d.usage_page, 0xFF00);
  EXPECT_EQ(d.usage, 1);
}

TEST(DesktopBackend, runs_on_a_machine_without_hid_devices) {
  // This machine has no hidraw devices: the real backend lists what there is and maps the
  // library's failures.
  auto backend = desktop::make_backend();
  ASSERT_TRUE(backend) << backend.error().display();
  (void)(*backend)->enumerate().wait();
  auto missing = (*backend)->open_path("/dev/orvelxr-no-such-hidraw").wait();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Failed to open HID device");
  EXPECT_FALSE((*backend)->open_serial(0x35CA, 0x1011, "none"));
  EXPECT_GT((*backend)->clock().system_now().count(), 0);
}

// ---- the fake backend ----

class FakeDevice : public ::testing::Test {
 protected:
  FakeDevice()
      : device_(backend_.add_device(fake::device_info(0x1BBB, 0xAF50, 0, "/dev/hidraw0"))),
        handle_(std::move(*backend_.open_path("/dev/hidraw0").wait())) {}
  microseconds now() { return backend_.virtual_clock().steady_now(); }

  FakeHidBackend backend_;
  std::shared_ptr<fake::FakeHidDevice> device_;
  HidDevice handle_;
  std::uint8_t buffer_[64] = {};
};

TEST_F(FakeDevice, read_timeout_waits_virtually_for_the_next_due_report) {
  EXPECT_EQ(handle_->read_timeout(buffer_, 0).wait(), 0u);
  EXPECT_EQ(now(), microseconds(0));
  EXPECT_EQ(handle_->read_timeout(buffer_, 250).wait(), 0u);
  EXPECT_EQ(now(), milliseconds(250));

  device_->queue_input({1, 2, 3}, milliseconds(100));
  EXPECT_EQ(handle_->read_timeout(buffer_, 50).wait(), 0u);
  EXPECT_EQ(handle_->read_timeout(buffer_, 250).wait(), 3u);
  EXPECT_EQ(now(), milliseconds(350));
}

TEST_F(FakeDevice, writes_are_answered_by_their_rules_and_a_report_is_cut_to_the_buffer) {
  device_->on_write({0x00, 0x66}, {Reply{fake::Report(100, 0x99), milliseconds(5)}});
  const std::uint8_t command[] = {0x00, 0x66, 0x00, 0x00};
  EXPECT_EQ(handle_->write(command).wait(), 4u);
  EXPECT_EQ(device_->written(), std::vector<fake::Report>{fake::Report(command, command + 4)});
  EXPECT_EQ(handle_->read_timeout(buffer_, 250).wait(), 64u);
  EXPECT_EQ(now(), milliseconds(5));
}

TEST_F(FakeDevice, scripted_failures_and_unplugging) {
  device_->fail_reads("I/O", 1);
  EXPECT_EQ(handle_->read_timeout(buffer_, 0).wait().error().display(), "HID error: I/O");
  EXPECT_EQ(handle_->read_timeout(buffer_, 0).wait(), 0u);
  // A blocking read with nothing to come would hang a real device: the fake reports it.
  EXPECT_FALSE(handle_->read(buffer_).wait());

  device_->unplug();
  EXPECT_TRUE(backend_.enumerate().wait().empty());
  EXPECT_FALSE(handle_->read_timeout(buffer_, 0).wait());
  EXPECT_FALSE(backend_.open_path("/dev/hidraw0").wait());
}

TEST_F(FakeDevice, feature_reports_are_scripted_by_report_id) {
  device_->on_get_feature(2, {2, 9, 8});
  buffer_[0] = 2;
  EXPECT_EQ(handle_->get_feature_report(buffer_).wait(), 3u);
  EXPECT_EQ(buffer_[1], 9);
  buffer_[0] = 3;
  EXPECT_FALSE(handle_->get_feature_report(buffer_).wait());
  const std::uint8_t sent[] = {5, 1};
  EXPECT_TRUE(handle_->send_feature_report(sent).wait());
  EXPECT_EQ(device_->feature_reports_sent().size(), 1u);
}

}  // namespace
