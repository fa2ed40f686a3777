#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/glasses_opening.h"
#include "glasses/glasses_drivers/opentrack_source.h"
#include "glasses/glasses_drivers/tests/test_support.h"
#include "shared/ar_driver_utils/opentrack_pose.h"
#include "shared/test_support/captured_stdout.h"

namespace {

using namespace glasses_drivers;
using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

Bytes opentrack_packet(const std::array<double, 6>& values, std::size_t size = 48) {
  Bytes out(size, 0xEE);  // bytes past the six values must not matter
  for (std::size_t i = 0; i < 6; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(values[i]);
    for (int b = 0; b < 8; ++b) out[8 * i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return out;
}

std::uint16_t port_of(const std::string& printed) {
  const auto colon = printed.rfind(':');
  return static_cast<std::uint16_t>(std::stoi(printed.substr(colon + 1)));
}

class OpenTrackSource : public ::testing::Test {
 protected:
  void SetUp() override {
    ::test_support::capture_stdout();
    auto bound = bind_opentrack_source("127.0.0.1:0", milliseconds(100));
    printed_ = ::test_support::captured_stdout();
    ASSERT_TRUE(bound) << bound.error().display();
    source_ = std::move(*bound);
    port_ = port_of(printed_);
    sender_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  void TearDown() override { ::close(sender_); }

  void send(const Bytes& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::sendto(sender_, datagram.data(), datagram.size(), 0,
                       reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(datagram.size()));
  }

  DriverResult<GlassesEvent> read() { return source_->read_event().wait(); }

  std::string printed_;
  std::unique_ptr<OpenTrackUdpSource> source_;
  std::uint16_t port_ = 0;
  int sender_ = -1;
};

TEST_F(OpenTrackSource, prints_the_bound_address) {
  EXPECT_EQ(printed_, "Local IP address: 127.0.0.1:" + std::to_string(port_) + "\n");
  EXPECT_NE(port_, 0);
}

TEST_F(OpenTrackSource, a_pose_datagram_is_an_orientation_with_position_in_metres) {
  send(opentrack_packet({100.0, 0.0, 50.0, 0.0, 0.0, 0.0}));
  auto event = read();
  ASSERT_TRUE(event) << event.error().display();
  EXPECT_EQ(*event,
            GlassesEvent(glasses_event::Quat{1.0f, 0.0f, 0.0f, 0.0f, Vec3{-1.0f, -0.0f, 0.5f}}));

  const std::array<double, 6> turned = {0.0, 10.0, 0.0, 90.0, 20.0, -5.0};
  send(opentrack_packet(turned));
  const auto pose = ar_driver_utils::pose_from_opentrack(turned);
  EXPECT_EQ(read(), DriverResult<GlassesEvent>(glasses_event::Quat{
                        pose[3], pose[4], pose[5], pose[6], Vec3{pose[0], pose[1], pose[2]}}));
}

TEST_F(OpenTrackSource, longer_datagrams_use_their_first_48_bytes) {
  for (std::size_t size : {std::size_t{64}, std::size_t{1024}, std::size_t{4000}}) {
    send(opentrack_packet({0.0, 100.0, 0.0, 0.0, 0.0, 0.0}, size));
    auto event = read();
    ASSERT_TRUE(event) << size << ": " << event.error().display();
    EXPECT_EQ(std::get<glasses_event::Quat>(*event).position, (Vec3{-0.0f, -1.0f, 0.0f})) << size;
  }
}

TEST_F(OpenTrackSource, short_and_empty_datagrams_are_dropped_without_ending_the_source) {
  glasses_drivers::test_support::LogCapture log({"glasses_drivers::opentrack_source"});
  send(Bytes(20, 0));
  send(Bytes{});
  send(Bytes(47, 0));
  send(opentrack_packet({0.0, 0.0, 100.0, 0.0, 0.0, 0.0}));
  auto event = read();
  ASSERT_TRUE(event) << event.error().display();
  EXPECT_EQ(std::get<glasses_event::Quat>(*event).position, (Vec3{-0.0f, -0.0f, 1.0f}));
  EXPECT_EQ(log.lines_by_logger(),
            (std::vector<std::string>{
                "glasses_drivers::opentrack_source|warning|OpenTrack UDP packet too short: 20 "
                "bytes (expected 48); dropped",
                "glasses_drivers::opentrack_source|debug|No data received from socket; dropped",
                "glasses_drivers::opentrack_source|debug|OpenTrack UDP packet too short: 47 "
                "bytes (expected 48); dropped"}));
}

TEST_F(OpenTrackSource, datagrams_with_values_that_are_not_finite_are_dropped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  send(opentrack_packet({0.0, 0.0, 0.0, nan, 0.0, 0.0}));
  send(opentrack_packet({0.0, 0.0, 0.0, 1e300, 0.0, 0.0}));
  send(opentrack_packet({0.0, 0.0, 100.0, 0.0, 0.0, 0.0}));
  auto event = read();
  ASSERT_TRUE(event) << event.error().display();
  EXPECT_EQ(*event,
            GlassesEvent(glasses_event::Quat{1.0f, 0.0f, 0.0f, 0.0f, Vec3{-0.0f, -0.0f, 1.0f}}));
}

TEST_F(OpenTrackSource, silence_ends_the_read_with_packet_timeout) {
  auto event = read();
  ASSERT_FALSE(event);
  EXPECT_TRUE(event.error().is<driver_error::PacketTimeout>());
  send(Bytes(8, 0));  // only bad datagrams: still a time-out, not an error
  EXPECT_TRUE(read().error().is<driver_error::PacketTimeout>());
}

TEST(OpenTrackShutdown, a_waiting_read_gives_up_once_the_drivers_shut_down) {
  ::test_support::capture_stdout();
  // A time-out no test waits for: only the shutdown flag can end this read in time.
  auto source = bind_opentrack_source("127.0.0.1:0", std::chrono::seconds(30));
  ::test_support::captured_stdout();
  ASSERT_TRUE(source);
  reset_driver_shutdown_flag();
  auto read = std::async(std::launch::async, [&] { return (*source)->read_event().wait(); });
  EXPECT_EQ(read.wait_for(milliseconds(30)), std::future_status::timeout);
  set_driver_shutdown_flag();
  ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  reset_driver_shutdown_flag();
  const auto event = read.get();
  ASSERT_FALSE(event);
  EXPECT_TRUE(event.error().is<driver_error::PacketTimeout>());
}

TEST_F(OpenTrackSource, no_serial_no_model_no_settings) {
  EXPECT_EQ(source_->serial_number().wait(), "-");
  EXPECT_EQ(source_->model_name(), "Remote");
  EXPECT_TRUE(source_->supported_settings().empty());
  EXPECT_EQ(source_->apply_setting(ar_driver_utils::glass_setting::Brightness{3})
                .wait()
                .error()
                .display(),
            "Not implemented for these glasses");
  EXPECT_EQ(
      source_->read_setting(ar_driver_utils::GlassSettingKind::Volume).wait().error().display(),
      "Not implemented for these glasses");
  EXPECT_EQ(source_->pitch_adjustment(), std::nullopt);
}

TEST(OpenTrackBind, failures_are_io_errors_and_print_nothing) {
  const int taken = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t length = sizeof a;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&a), &length);
  const std::string in_use = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  const std::pair<std::string, std::string> cases[] = {
      {in_use, "I/O error: Address already in use"},
      {"127.0.0.1", "I/O error: invalid socket address"},
      {"127.0.0.1:70000", "I/O error: invalid port value"},
      {"192.0.2.1:4242", "I/O error: Cannot assign requested address"},  // not this machine
  };
  for (const auto& [address, text] : cases) {
    ::test_support::capture_stdout();
    auto bound = bind_opentrack_source(address);
    EXPECT_EQ(::test_support::captured_stdout(), "") << address;
    ASSERT_FALSE(bound) << address;
    EXPECT_TRUE(bound.error().is<driver_error::IoError>()) << address;
    EXPECT_EQ(bound.error().display(), text);
  }
  ::close(taken);
}

TEST(OpenTrackBind, the_remote_kind_opens_the_source_on_its_address) {
  ::test_support::capture_stdout();
  auto opened =
      open_glasses_by_type(ar_driver_utils::ar_device::Remote{"127.0.0.1:0"}, std::nullopt).wait();
  const auto printed = ::test_support::captured_stdout();
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ((*opened)->model_name(), "Remote");
  EXPECT_EQ(printed.rfind("Local IP address: 127.0.0.1:", 0), 0u) << printed;
}

}  // namespace
