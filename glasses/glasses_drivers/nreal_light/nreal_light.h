#pragma once
// Nreal Light glasses: two USB HID devices, the MCU (text-framed commands and events: keys,
// proximity, ambient light, VSync, display mode, serial number, a keep-alive) and the OV580
// (IMU stream and the calibration text).

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"

namespace glasses_drivers::nreal_light {

/// One MCU message.
struct NrealMcuPacket {
  std::uint8_t category = 0;
  std::uint8_t cmd_id = 0;
  std::string data;
  bool operator==(const NrealMcuPacket&) const = default;
};

using McuFrame = std::array<std::uint8_t, 64>;

/// The 64-byte frame of a packet; none when its data is longer than 45 bytes.
std::optional<McuFrame> encode_nreal_packet(const NrealMcuPacket& packet);
/// The packet in a 64-byte report; none when it is not a frame.
std::optional<NrealMcuPacket> decode_nreal_packet(std::span<const std::uint8_t> report);

/// Takes the calibration document out of the glasses' calibration text: the last block that
/// starts with "\n\n{" at offset 40 or later and ends before the next "\n\n". None when there is
/// no block; an error for a block that is not UTF-8, has no end or is not JSON.
DriverResult<std::optional<nlohmann::json>> extract_calibration(const std::string& text);

/// The opened glasses.
class NrealLightDriver final : public GlassesDevice {
 public:
  NrealLightDriver(std::shared_ptr<hidapi_wrapper::HidBackend> backend,
                   hidapi_wrapper::HidDevice mcu, hidapi_wrapper::HidDevice ov580);

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;

  DriverResult<GlassesEvent> next_event();
  DriverResult<std::optional<NrealMcuPacket>> read_packet(std::int32_t timeout_ms);
  DriverResult<NrealMcuPacket> run_command(const NrealMcuPacket& request);
  DriverResult<std::array<std::uint8_t, 128>> send_ov580_command(std::uint8_t command,
                                                                 std::uint8_t parameter);
  /// Reads the calibration and the biases, starts the IMU stream and sends the start-up
  /// messages.
  DriverResult<void> start();

  const Vec3& gyro_bias() const { return gyro_bias_; }
  const Vec3& accel_bias() const { return accel_bias_; }

 private:
  DriverResult<std::string> read_calibration_text();

  std::shared_ptr<hidapi_wrapper::HidBackend> backend_;
  hidapi_wrapper::HidDevice ov580_;
  hidapi_wrapper::HidDevice mcu_;
  std::deque<NrealMcuPacket> pending_;
  std::chrono::microseconds last_keepalive_;
  nlohmann::json config_;
  Vec3 gyro_bias_{};
  Vec3 accel_bias_{};
};

/// Opens the MCU (0x0486:0x573C) and the OV580 (0x05A9:0x0680) and starts the glasses.
DriverResult<std::unique_ptr<NrealLightDriver>> open_nreal_light_driver();

}  // namespace glasses_drivers::nreal_light
