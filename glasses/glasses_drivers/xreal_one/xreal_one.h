#pragma once
// XREAL One glasses: found among the HID interfaces by their product id, then reached over the
// glasses' USB network link (a stream connection for the sensors, a command connection).

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/model_catalogue.h"
#include "glasses/glasses_drivers/net_socket.h"

namespace glasses_drivers::xreal_one {

/// Where the glasses' link answers.
struct Link {
  std::string host = "169.254.2.1";
  std::uint16_t stream_port = 52998;
  std::uint16_t command_port = 52999;
  std::chrono::milliseconds connect_timeout{2000};
  std::chrono::milliseconds read_timeout{2000};
};

/// The glasses' own address; loopback in a process that runs on fake backends, where a fake
/// peer stands in for the glasses.
Link default_link();

/// A setting the glasses were last given; the glasses do not report them back.
struct ReadBack {
  bool applied = false;
  std::uint8_t value = 0;
};

/// The 14-byte command that sets brightness (code 27 1C), display mode (28 22) or the
/// electrochromic level (27 27) to `value`.
std::array<std::uint8_t, 14> command_packet(std::uint8_t code_high, std::uint8_t code_low,
                                            std::uint8_t value);

/// The driver of opened XREAL One glasses: sensor samples from the stream connection, settings
/// written to the command connection and remembered, since the glasses do not report them.
/// `read_event` gives `PacketTimeout` after the link's read time-out without an accepted packet.
class XrealOneDriver final : public GlassesDevice {
 public:
  XrealOneDriver(net::TcpStream stream, net::TcpStream command, std::uint16_t product_id,
                 XrealOneModel model,
                 std::chrono::milliseconds read_timeout = std::chrono::milliseconds(2000));

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  /// The USB product id in decimal.
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  /// DisplayMode, Brightness, ElectrochromicFilm.
  std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const override;
  std::optional<std::int32_t> setting_max_value(
      ar_driver_utils::GlassSettingKind kind) const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;
  std::optional<float> pitch_adjustment() const override;

  std::uint16_t product_id() const { return product_id_; }
  XrealOneModel model() const { return model_; }

  DriverResult<GlassesEvent> read_sensor_stream();
  DriverResult<void> apply(const ar_driver_utils::GlassSetting& setting);
  DriverResult<ar_driver_utils::GlassSetting> remembered(
      ar_driver_utils::GlassSettingKind kind) const;

 private:
  std::vector<std::uint8_t> receive_buffer_;
  // Declared before the stream so that the stream connection is closed first.
  net::TcpStream command_;
  net::TcpStream stream_;
  ReadBack brightness_;
  ReadBack dimming_;
  std::uint16_t product_id_;
  XrealOneModel model_;
  std::uint8_t display_mode_ = 255;  // not read yet
  std::chrono::milliseconds read_timeout_;
};

/// Finds the first interface of vendor 0x0B05 or 0x3318 with an XREAL One product id (none:
/// `NotFound`, without any network attempt), then connects the stream and the command link
/// (failures: `IoError`).
DriverResult<std::unique_ptr<XrealOneDriver>> open_xreal_one(const Link& link);

}  // namespace glasses_drivers::xreal_one
