#pragma once
// A head pose streamed over UDP in the OpenTrack layout (six little-endian doubles: x, y, z in
// centimetres, yaw, pitch, roll in degrees), standing in for glasses of the kind Remote.
//
// Each read waits at most `read_timeout` and then yields `PacketTimeout`, so the bridge keeps
// taking commands (Shutdown included) while nothing arrives; it waits in short slices and gives
// up at once when the drivers' shutdown flag is set, so a shutdown never waits for the time-out. A
// datagram shorter than 48 bytes is dropped with a log line instead of ending the connection: any
// sender that can reach the port could otherwise end tracking with one packet.

#include <chrono>
#include <memory>
#include <string>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/net_socket.h"

namespace glasses_drivers {

class OpenTrackUdpSource final : public GlassesDevice {
 public:
  static constexpr std::size_t kPacketSize = 48;
  static constexpr std::size_t kBufferSize = 1024;
  static constexpr std::chrono::milliseconds kDefaultReadTimeout{250};

  OpenTrackUdpSource(net::UdpSocket socket, std::chrono::milliseconds read_timeout);

  /// The next pose as `Quat` with its position in metres; `PacketTimeout` when no usable
  /// datagram came within the read time-out; `IoError` when receiving fails.
  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  /// Always "-".
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;

 private:
  net::UdpSocket socket_;
  std::chrono::milliseconds read_timeout_;
  bool warned_short_ = false;
};

/// Binds a UDP socket to `address` ("host:port") and prints "Local IP address: <address>" on
/// standard output. Bind and local-address failures are `IoError`s, printed nothing.
DriverResult<std::unique_ptr<OpenTrackUdpSource>> bind_opentrack_source(
    const std::string& address,
    std::chrono::milliseconds read_timeout = OpenTrackUdpSource::kDefaultReadTimeout);

}  // namespace glasses_drivers
