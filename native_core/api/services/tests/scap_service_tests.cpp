#include "native_core/api/services/scap_service.h"

#include <unistd.h>

#include <memory>
#include <mutex>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include "platform/fake/fake_capture_targets.h"
#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_monitors.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/test_support/scoped_facility.h"

namespace native_core::api::services {
namespace {

// Keeps the lines of the module loggers while a test runs.
class LogLines : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines;

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    lines.emplace_back(message.payload.begin(), message.payload.end());
  }
  void flush_() override {}
};

class ScapServiceTest : public ::testing::Test {
 protected:
  ScapServiceTest() { common_kox::logging::sinks().add_sink(log_); }
  ~ScapServiceTest() override { common_kox::logging::sinks().remove_sink(log_); }

  std::shared_ptr<LogLines> log_ = std::make_shared<LogLines>();
  std::shared_ptr<platform::FakeMonitorFacility> monitors_ =
      std::make_shared<platform::FakeMonitorFacility>(
          platform::FakeMonitorFacility::standard_monitors());
  std::shared_ptr<platform::FakeDesktopWindows> windows_ = [] {
    auto windows = std::make_shared<platform::FakeDesktopWindows>();
    windows->add_window({0x3a00007, 4242, "Editor", true, false, false, {{10, 20, 800, 600}}});
    return windows;
  }();
  test_support::ScopedFacility<platform::MonitorFacility> monitors_scope_{
      platform::set_monitor_facility, monitors_};
  test_support::ScopedFacility<platform::DesktopWindows> windows_scope_{
      platform::set_desktop_windows, windows_};
  std::shared_ptr<platform::FakeCaptureTargets> facility_ =
      std::make_shared<platform::FakeCaptureTargets>();
  ScapService service_{facility_};
};

TEST_F(ScapServiceTest, a_cancelled_picker_gives_no_target_and_one_error_line) {
  EXPECT_EQ(service_.show_target_picker(std::string("Pick")), std::nullopt);
  ASSERT_EQ(log_->lines.size(), 1u);
  EXPECT_EQ(log_->lines[0], "Failed to show target picker: User canceled the picker");
  EXPECT_EQ(facility_->picker_titles(), std::vector<std::optional<std::string>>{"Pick"});
}

TEST_F(ScapServiceTest, the_pick_is_returned_as_the_current_target_with_its_size) {
  facility_->set_pick_result(std::vector<platform::CaptureTarget>{
      {0x3a00007, "Picked", std::pair{10, 20}, std::pair{800, 600}, true},
      {1, "Other", std::nullopt, std::nullopt, false}});
  EXPECT_EQ(service_.show_target_picker(std::nullopt),
            (models::PickedCaptureTarget{0x3a00007, "Editor", std::pair{800, 600}, std::nullopt,
                                         true, std::nullopt}));
  facility_->set_pick_result(std::vector<platform::CaptureTarget>{
      {2, "FAKE-2", std::pair{1920, 0}, std::pair{1920, 1080}, false}});
  EXPECT_EQ(service_.show_target_picker(std::nullopt),
            (models::PickedCaptureTarget{2, "FAKE-2", std::pair{1920, 1080}, std::nullopt, false,
                                         std::nullopt}));
  facility_->set_pick_result(std::vector<platform::CaptureTarget>{});
  EXPECT_EQ(service_.show_target_picker(std::nullopt), std::nullopt);
}

TEST_F(ScapServiceTest, a_pick_that_is_no_current_target_gives_none) {
  windows_->add_window(
      {0x500, static_cast<std::uint32_t>(::getpid()), "Ours", true, false, false, {}});
  for (std::uint32_t id : {0x500u, 0x999u}) {  // our own window, a window that went
    facility_->set_pick_result(
        std::vector<platform::CaptureTarget>{{id, "", std::nullopt, std::nullopt, true}});
    EXPECT_EQ(service_.show_target_picker(std::nullopt), std::nullopt) << id;
  }
  EXPECT_TRUE(log_->lines.empty()) << "no match is no failure";

  windows_->fail_listing("no windows");
  facility_->set_pick_result(
      std::vector<platform::CaptureTarget>{{0x3a00007, "", std::nullopt, std::nullopt, true}});
  EXPECT_EQ(service_.show_target_picker(std::nullopt), std::nullopt);
  ASSERT_EQ(log_->lines.size(), 1u);
  EXPECT_EQ(log_->lines[0],
            "Failed to show target picker: Picker thread channel closed unexpectedly");
}

TEST_F(ScapServiceTest, permission_is_granted_whether_capture_works_or_not) {
  EXPECT_TRUE(service_.is_supported());
  facility_->set_supported(false);
  EXPECT_FALSE(service_.is_supported());
  facility_->set_supported(platform::fail(platform::ErrorKind::Failed, "Failed to check support"));
  EXPECT_FALSE(service_.is_supported());
  EXPECT_TRUE(service_.has_permission());
  EXPECT_TRUE(service_.request_permission());
}

TEST_F(ScapServiceTest, disposing_removes_only_a_registered_target) {
  service_.dispose_target(42);  // never registered: nothing happens
  service_.register_target(7, {7, "Display", std::nullopt, std::nullopt, false});
  service_.dispose_target(42);
  EXPECT_EQ(service_.registered_targets(), 1u);
  service_.dispose_target(7);
  EXPECT_EQ(service_.registered_targets(), 0u);
}

}  // namespace
}  // namespace native_core::api::services
