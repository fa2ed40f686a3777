#include "glasses/ar_bridge/native.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glasses/ar_bridge/tests/test_support.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "shared/test_support/captured_stdout.h"

namespace ar_bridge {
namespace {

namespace cmd = ar_driver_utils::fusion_command;
namespace ev = ar_driver_utils::fusion_event;
namespace ge = glasses_drivers::glasses_event;
namespace gd = glasses_drivers;
namespace gs = ar_driver_utils::glass_setting;
using ar_driver_utils::GlassSettingKind;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeGlasses;
using testing::LogCapture;
using testing::TempFolder;

constexpr const char* kLog = "ar_bridge::native";

GlassesOpener opens(std::shared_ptr<FakeGlasses::Script> script) {
  return [script](const auto&, const auto&) -> gd::DriverResult<gd::GlassesDevicePtr> {
    return gd::GlassesDevicePtr(std::make_unique<FakeGlasses>(script));
  };
}

// The next event within `limit`, or none.
std::optional<FusionEvent> next_event(ArBridge& bridge, std::chrono::milliseconds limit = 2000ms) {
  auto e = bridge.events().receive_for(limit);
  if (!e) return std::nullopt;
  return std::move(*e);
}

// Events until `last` arrives (included), skipping orientation updates.
std::vector<FusionEvent> events_until(ArBridge& bridge, const FusionEvent& last) {
  std::vector<FusionEvent> out;
  while (auto e = next_event(bridge)) {
    if (e->is<ev::UpdateImu>()) continue;
    out.push_back(*e);
    if (*e == last) break;
  }
  return out;
}

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() : script(std::make_shared<FakeGlasses::Script>()) {
    script->supported = {GlassSettingKind::Brightness, GlassSettingKind::ElectrochromicFilm};
    script->maxima = {{GlassSettingKind::Brightness, 10},
                      {GlassSettingKind::ElectrochromicFilm, 2}};
    script->settings = {{GlassSettingKind::Brightness, gs::Brightness{5}}};
    script->serial = std::string(" AB12\n");
  }
  ArBridge start(std::optional<ar_driver_utils::GlassesConfig> config = std::nullopt) {
    return ArBridge::start(std::move(config), std::nullopt, storage.path().string(),
                           ar_driver_utils::imu_filter::Plain{}, opens(script));
  }
  LogCapture logs;
  TempFolder storage;
  std::shared_ptr<FakeGlasses::Script> script;
};

TEST_F(BridgeTest, a_connection_reports_the_glasses_their_settings_and_calibration_in_order) {
  auto bridge = start();
  std::vector<FusionEvent> first;
  for (int i = 0; i < 4; ++i) first.push_back(*next_event(bridge));
  EXPECT_THAT(
      first,
      ElementsAre(
          FusionEvent{ev::GlassConnected{"Fake Glasses"}},
          FusionEvent{ev::SupportedGlassSettings{
              {{GlassSettingKind::Brightness, 10}, {GlassSettingKind::ElectrochromicFilm, 2}}}},
          FusionEvent{ev::GlassSetting{gs::Brightness{5}}},  // the film is not readable: no event
          FusionEvent{ev::Calibrated{false}}));
  script->push(gd::GlassesEvent{ge::Quat{1, 0, 0, 0, std::nullopt}});
  auto update = next_event(bridge);
  ASSERT_TRUE(update && update->is<ev::UpdateImu>());
  // The calibration file is named after the model and the trimmed serial.
  EXPECT_TRUE(storage.exists("calibration_data_fake_glasses_ab12.json"));
  bridge.shutdown();
  EXPECT_EQ(next_event(bridge), FusionEvent{ev::GlassDisconnected{"Fake Glasses_AB12"}});
}

TEST_F(BridgeTest, queued_commands_are_carried_out_in_order_and_shutdown_ends_the_thread) {
  auto bridge = start();
  events_until(bridge, ev::Calibrated{false});
  bridge.send_command(cmd::Recenter{});
  bridge.send_command(cmd::QuerySupportedGlassSettings{});
  bridge.send_command(cmd::ReadGlassSetting{GlassSettingKind::Volume});
  bridge.send_command(cmd::ResetPose{});
  bridge.send_command(cmd::ApplyGlassSetting{gs::Brightness{7}});
  bridge.send_command(cmd::ReadGlassSetting{GlassSettingKind::Brightness});
  auto recentered = next_event(bridge);
  ASSERT_TRUE(recentered);
  EXPECT_EQ(std::get<ev::UpdateImu>(*recentered).orientation, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_THAT(
      events_until(bridge, ev::GlassSetting{gs::Brightness{7}}),
      ElementsAre(
          FusionEvent{ev::SupportedGlassSettings{
              {{GlassSettingKind::Brightness, 10}, {GlassSettingKind::ElectrochromicFilm, 2}}}},
          FusionEvent{ev::GlassSettingReadFailed{GlassSettingKind::Volume}},
          FusionEvent{ev::GlassSetting{gs::Brightness{7}}}));
  EXPECT_TRUE(logs.has(kLog, "error|ReadGlassSetting(Volume) failed: NotImplemented"));
  EXPECT_THAT(script->call_log(), ::testing::IsSupersetOf({"reset_pose", "apply"}));

  // Shutdown, then more commands: only the disconnection is reported, the rest is never read.
  bridge.send_command(cmd::Shutdown{});
  bridge.send_command(cmd::StartCalibration{});
  EXPECT_EQ(events_until(bridge, ev::GlassDisconnected{"Fake Glasses_AB12"}).back(),
            FusionEvent{ev::GlassDisconnected{"Fake Glasses_AB12"}});
  EXPECT_FALSE(next_event(bridge, 300ms));  // closed: no CalibrationStarted
  EXPECT_EQ(bridge.events().try_receive().error(), common_kox::RecvFailure::Disconnected);
  EXPECT_TRUE(script->dropped.load());
  bridge.send_command(cmd::Recenter{});
  EXPECT_TRUE(logs.has(kLog, "error|Error sending command: SendError(..)"));
}

TEST_F(BridgeTest, a_refused_setting_is_logged_by_name_and_the_value_on_the_glasses_reported) {
  script->apply_error = gd::DriverError(gd::driver_error::NotImplemented{});
  auto bridge = start();
  events_until(bridge, ev::Calibrated{false});
  bridge.send_command(
      cmd::ApplyGlassSetting{gs::NativeDisplaySize{ar_driver_utils::NativeDisplaySize::Large}});
  bridge.send_command(cmd::ApplyGlassSetting{gs::Brightness{9}});
  EXPECT_THAT(
      events_until(bridge, ev::GlassSetting{gs::Brightness{5}}),
      ElementsAre(FusionEvent{ev::GlassSettingReadFailed{GlassSettingKind::NativeDisplaySize}},
                  FusionEvent{ev::GlassSetting{gs::Brightness{5}}}));
  EXPECT_TRUE(logs.has(kLog, "error|ApplyGlassSetting(NativeDisplaySize) failed: NotImplemented"));
}

TEST_F(BridgeTest, read_timeouts_are_skipped_and_other_read_errors_end_the_connection) {
  script->push(tl::unexpected(
      gd::DriverError::hid(gd::hidapi_wrapper::HidApiError::other("read timed out"))));
  script->push(tl::unexpected(gd::DriverError(gd::driver_error::PacketTimeout{})));
  script->push(gd::GlassesEvent{ge::VitureStatReport{true, std::string("ok")}});
  script->push(tl::unexpected(
      gd::DriverError::hid(gd::hidapi_wrapper::HidApiError::other("device disconnected"))));
  auto bridge = start();
  const auto events = events_until(bridge, ev::GlassDisconnected{"Fake Glasses_AB12"});
  ASSERT_GE(events.size(), 3u);
  const FusionEvent report = ev::VitureStatReport{true, std::string("ok")};
  EXPECT_EQ(events[events.size() - 3], report);
  const auto* error = std::get_if<ev::Error>(&events[events.size() - 2]);
  ASSERT_TRUE(error);
  EXPECT_THAT(error->text, ::testing::StartsWith("ReadError: HidError("));
  EXPECT_FALSE(next_event(bridge, 200ms));
  EXPECT_TRUE(script->dropped.load());
}

TEST_F(BridgeTest, glasses_that_do_not_open_give_one_error_and_a_closed_channel) {
  auto bridge =
      ArBridge::start(std::nullopt, std::nullopt, storage.path().string(), {},
                      [](const auto&, const auto&) -> gd::DriverResult<gd::GlassesDevicePtr> {
                        return tl::unexpected(gd::DriverError(gd::driver_error::NotFound{}));
                      });
  EXPECT_EQ(next_event(bridge), FusionEvent{ev::Error{"GlassesError: Glasses not found"}});
  EXPECT_FALSE(next_event(bridge, 300ms));
  bridge.shutdown();
  EXPECT_FALSE(bridge.has_thread());
  EXPECT_TRUE(logs.of(kLog).empty());  // the thread had ended: no time-out line
}

// The Remote source waits 250 ms for a datagram; an ordinary exit must not wait that out.
TEST_F(BridgeTest, an_ordinary_exit_on_the_remote_source_ends_the_thread_within_the_wait) {
  ar_driver_utils::ArDeviceType remote = ar_driver_utils::ar_device::Remote{"127.0.0.1:0"};
  ::test_support::capture_stdout();
  auto bridge = ArBridge::start(std::nullopt, remote, storage.path().string(),
                                ar_driver_utils::imu_filter::Plain{});
  events_until(bridge, ev::Calibrated{false});
  for (int i = 0; i < 5; ++i) {
    // Somewhere inside a read: each stop must still be seen within the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(37 * i));
    ASSERT_TRUE(bridge.has_thread());
    bridge.shutdown();
    EXPECT_FALSE(bridge.has_thread()) << i;
    bridge = ArBridge::start(std::nullopt, remote, storage.path().string(),
                             ar_driver_utils::imu_filter::Plain{});
    events_until(bridge, ev::Calibrated{false});
  }
  bridge.shutdown();
  ::test_support::captured_stdout();
  EXPECT_TRUE(logs.of(kLog).empty());
}

TEST_F(BridgeTest, shutdown_gives_up_after_fifty_milliseconds_on_a_slow_read) {
  // The read outlasts the wait by far, so a loaded machine cannot blur the two.
  script->silence = 2000ms;
  auto bridge = start();
  events_until(bridge, ev::Calibrated{false});
  // Shut down only once the thread sits in the slow read, not just before it.
  const auto give_up = std::chrono::steady_clock::now() + 5s;
  while (script->silent_reads.load() == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(1ms);
  ASSERT_GT(script->silent_reads.load(), 0);
  const auto begin = std::chrono::steady_clock::now();
  bridge.shutdown();
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 50ms);
  EXPECT_LT(took, 1500ms);
  EXPECT_TRUE(gd::drivers_shutting_down());
  EXPECT_THAT(logs.of(kLog),
              ElementsAre("error|ar_bridge shutdown timed out after 50ms; continuing app exit"));
  // The thread ends on its own once the read returns and it reaches the Shutdown.
  EXPECT_EQ(events_until(bridge, ev::GlassDisconnected{"Fake Glasses_AB12"}).back(),
            FusionEvent{ev::GlassDisconnected{"Fake Glasses_AB12"}});
  // A second wait finds the slot empty.
  const auto again = std::chrono::steady_clock::now();
  bridge.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - again, 1000ms);
  // A new bridge clears the drivers' flag.
  auto idle = ArBridge::idle();
  EXPECT_FALSE(gd::drivers_shutting_down());
}

TEST_F(BridgeTest, the_thirty_third_command_waits_while_the_thread_is_busy) {
  script->silence = 300ms;
  auto bridge = start();
  events_until(bridge, ev::Calibrated{false});
  std::this_thread::sleep_for(20ms);  // the thread is inside a read now
  for (int i = 0; i < 32; ++i) bridge.send_command(cmd::QuerySupportedGlassSettings{});
  EXPECT_EQ(bridge.pending_commands(), 32u);
  const auto begin = std::chrono::steady_clock::now();
  bridge.send_command(cmd::QuerySupportedGlassSettings{});
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 100ms);
}

TEST_F(BridgeTest, camera_frames_are_polled_only_with_the_camera_callback_enabled) {
  {
    auto bridge = start();
    events_until(bridge, ev::Calibrated{false});
    EXPECT_EQ(bridge.camera_frames(), nullptr);
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(script->camera_polls.load(), 0);
  ar_driver_utils::GlassesConfig config;
  config.enable_camera_callback = true;
  auto bridge = start(config);
  events_until(bridge, ev::Calibrated{false});
  EXPECT_NE(bridge.camera_frames(), nullptr);
  std::this_thread::sleep_for(50ms);
  EXPECT_GT(script->camera_polls.load(), 0);
}

TEST(IdleBridge, has_closed_channels_and_returns_at_once) {
  LogCapture logs;
  auto bridge = ArBridge::idle();
  EXPECT_FALSE(bridge.has_thread());
  EXPECT_EQ(bridge.events().try_receive().error(), common_kox::RecvFailure::Disconnected);
  EXPECT_EQ(bridge.events().try_receive().error(), common_kox::RecvFailure::Disconnected);
  bridge.send_command(cmd::Recenter{});
  EXPECT_THAT(logs.of(kLog), ElementsAre("error|Error sending command: SendError(..)"));
  const auto begin = std::chrono::steady_clock::now();
  bridge.shutdown();
  // Well below the 50 ms that a running thread may be given.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 45ms);
  EXPECT_EQ(logs.of(kLog).size(), 1u);  // the Shutdown into a closed channel is silent
}

TEST(VirtualDevice, the_virtual_glasses_stream_a_level_head_through_the_bridge) {
  TempFolder storage;
  auto bridge = ArBridge::start(
      std::nullopt, ar_driver_utils::ArDeviceType{ar_driver_utils::ar_device::Virtual{}},
      storage.path().string(), ar_driver_utils::imu_filter::Madgwick{0.05});
  EXPECT_EQ(next_event(bridge), FusionEvent{ev::GlassConnected{"Virtual Device"}});
  EXPECT_EQ(next_event(bridge), FusionEvent{ev::SupportedGlassSettings{}});
  EXPECT_EQ(next_event(bridge), FusionEvent{ev::Calibrated{false}});
  int updates = 0;
  while (updates < 20) {
    auto e = next_event(bridge);
    ASSERT_TRUE(e);
    const auto& u = std::get<ev::UpdateImu>(*e);
    EXPECT_GT(u.orientation[3], 0.999f);
    ++updates;
  }
  const auto begin = std::chrono::steady_clock::now();
  bridge.shutdown();
  EXPECT_FALSE(bridge.has_thread());
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1000ms);
  EXPECT_TRUE(storage.exists("calibration_data_virtual_device.json"));
}

// A free UDP port on loopback (asked of the system, then released).
int free_udp_port() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST(RemoteSource, opentrack_datagrams_on_loopback_drive_the_bridge) {
  TempFolder storage;
  const int port = free_udp_port();
  auto bridge = ArBridge::start(std::nullopt,
                                ar_driver_utils::ArDeviceType{ar_driver_utils::ar_device::Remote{
                                    "127.0.0.1:" + std::to_string(port)}},
                                storage.path().string(), ar_driver_utils::imu_filter::Plain{});
  auto connected = next_event(bridge);
  ASSERT_TRUE(connected && connected->is<ev::GlassConnected>())
      << (connected ? "other event" : "nothing");
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const double pose[6] = {10.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // 10 cm along x, looking ahead
  std::optional<ev::UpdateImu> update;
  for (int i = 0; i < 50 && !update; ++i) {
    ::sendto(fd, pose, sizeof pose, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    while (auto e = next_event(bridge, 20ms)) {
      if (const auto* u = std::get_if<ev::UpdateImu>(&*e)) update = *u;
    }
  }
  ::close(fd);
  ASSERT_TRUE(update);
  ASSERT_TRUE(update->position);
  EXPECT_NEAR((*update->position)[0], -0.1f, 1e-6f);
  EXPECT_NEAR(update->orientation[3], 1.0f, 1e-6f);
  bridge.shutdown();
}

TEST(DeviceKey, a_usable_serial_joins_the_model_name) {
  const struct {
    std::optional<std::string> serial;
    std::string key;
    std::optional<std::string> legacy;
  } cases[] = {
      {std::string(" AB12\n"), "Rokid Max_AB12", std::string("Rokid Max")},
      {std::string("-"), "Rokid Max", std::nullopt},
      {std::string(" \t\r\n"), "Rokid Max", std::nullopt},
      {std::string("\x01"
                   "7\xC2\xA0"),
       "Rokid Max_7", std::string("Rokid Max")},
      {std::nullopt, "Rokid Max", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto key = make_device_key("Rokid Max", c.serial);
    EXPECT_EQ(key.key, c.key);
    EXPECT_EQ(key.legacy_key, c.legacy);
  }
  EXPECT_EQ(trim_whitespace_and_controls("\u3000a b\u2028"), "a b");
}

}  // namespace
}  // namespace ar_bridge
