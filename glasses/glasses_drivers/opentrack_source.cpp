#include "glasses/glasses_drivers/opentrack_source.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/log.h"
#include "glasses/glasses_drivers/model_catalogue.h"
#include "shared/ar_driver_utils/opentrack_pose.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers {
namespace {}  // namespace

OpenTrackUdpSource::OpenTrackUdpSource(net::UdpSocket socket,
                                       std::chrono::milliseconds read_timeout)
    : socket_(std::move(socket)), read_timeout_(read_timeout) {}

HidFuture<DriverResult<GlassesEvent>> OpenTrackUdpSource::read_event() {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + read_timeout_;
  std::array<std::uint8_t, kBufferSize> buffer{};
  while (!drivers_shutting_down()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() < 0) break;
    buffer.fill(0);
    auto received = socket_.receive(buffer, std::min(left, kReadSlice));
    if (!received) return ready_error<GlassesEvent>(DriverError::io(received.error()));
    if (!*received) {
      if (left <= kReadSlice) break;
      continue;
    }
    const std::size_t n = **received;
    if (n < kPacketSize) {
      const std::string text =
          n == 0 ? std::string("No data received from socket")
                 : fmt::format("OpenTrack UDP packet too short: {} bytes (expected {})", n,
                               kPacketSize);
      // The first bad datagram is worth a warning; a stream of them only a debug line each.
      if (!warned_short_) {
        opentrack_source_log()->warn("{}; dropped", text);
        warned_short_ = true;
      } else {
        opentrack_source_log()->debug("{}; dropped", text);
      }
      continue;
    }
    const auto pose = ar_driver_utils::opentrack_pose_from_packet(std::span(buffer).first(n));
    if (!pose) {
      // A NaN or an out-of-range angle would turn the fused orientation into NaN for good.
      opentrack_source_log()->debug(
          "OpenTrack UDP packet with a value that is not finite; dropped");
      continue;
    }
    GlassesEvent event = glasses_event::Quat{(*pose)[3], (*pose)[4], (*pose)[5], (*pose)[6],
                                             Vec3{(*pose)[0], (*pose)[1], (*pose)[2]}};
    return ready(DriverResult<GlassesEvent>(std::move(event)));
  }
  return ready_error<GlassesEvent>(driver_error::PacketTimeout{});
}

HidFuture<DriverResult<std::string>> OpenTrackUdpSource::serial_number() {
  return ready(DriverResult<std::string>(std::string("-")));
}

std::string_view OpenTrackUdpSource::model_name() const { return kRemoteName; }

HidFuture<DriverResult<void>> OpenTrackUdpSource::apply_setting(
    const ar_driver_utils::GlassSetting&) {
  return ready_error<void>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<ar_driver_utils::GlassSetting>> OpenTrackUdpSource::read_setting(
    ar_driver_utils::GlassSettingKind) {
  return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotImplemented{});
}

DriverResult<std::unique_ptr<OpenTrackUdpSource>> bind_opentrack_source(
    const std::string& address, std::chrono::milliseconds read_timeout) {
  auto socket = net::UdpSocket::bind(address);
  if (!socket) return tl::unexpected(DriverError::io(socket.error()));
  auto local = socket->local_address();
  if (!local) return tl::unexpected(DriverError::io(local.error()));
  common_kox::print_line("Local IP address: " + *local);
  return std::make_unique<OpenTrackUdpSource>(std::move(*socket), read_timeout);
}

}  // namespace glasses_drivers
