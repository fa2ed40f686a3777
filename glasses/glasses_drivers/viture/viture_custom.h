#pragma once
// The VITURE driver over the glasses' own HID protocol, without the maker's library: Gen1
// glasses (a command interface, number 1, and an IMU interface, number 0) and Gen2 glasses (the
// Pro 2: one interface). It yields orientations only; it offers no settings and no camera.

#include <memory>
#include <optional>
#include <string>

#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/viture/viture.h"
#include "glasses/glasses_drivers/viture/viture_protocol.h"

namespace glasses_drivers::viture {

class VitureCustomDriver final : public VitureDriver {
 public:
  enum class Form { Gen1, Gen2 };

  /// Gen1: commands go to `command`, orientations come from `imu`.
  VitureCustomDriver(std::shared_ptr<hidapi_wrapper::HidBackend> backend,
                     hidapi_wrapper::HidDevice command, hidapi_wrapper::HidDevice imu);
  /// Gen2.
  VitureCustomDriver(std::shared_ptr<hidapi_wrapper::HidBackend> backend,
                     hidapi_wrapper::HidDevice device, std::optional<std::string> serial);
  /// Prints "Dropping Viture", switches the IMU off (errors dropped), then closes the
  /// interfaces.
  ~VitureCustomDriver() override;
  VitureCustomDriver(const VitureCustomDriver&) = delete;
  VitureCustomDriver& operator=(const VitureCustomDriver&) = delete;

  /// One orientation. Silence and undecodable reports end in `PacketTimeout` after a 2 ms
  /// pause; a failing HID read (glasses unplugged) is returned as `HidError`.
  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  std::optional<std::string> serial_number() const override { return serial_; }
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;

  /// Switches the IMU stream on or off and reads (and drops) the answer.
  DriverResult<void> set_imu(bool enabled);
  /// Writes one command; its answer is not read.
  DriverResult<void> write_command(std::uint16_t command, std::span<const std::uint8_t> payload);
  /// Reads one answer of the command interface and drops it, whatever came.
  void drop_answer(std::int32_t timeout_ms);

  Form form() const { return form_; }
  hidapi_wrapper::DriverClock& clock() { return backend_->clock(); }

 private:
  DriverResult<GlassesEvent> next_gen1();
  DriverResult<GlassesEvent> next_gen2();
  hidapi_wrapper::HidDeviceHandle& command_device() {
    return form_ == Form::Gen1 ? *command_ : *device_;
  }

  std::shared_ptr<hidapi_wrapper::HidBackend> backend_;
  Form form_;
  hidapi_wrapper::HidDevice command_;  // Gen1
  hidapi_wrapper::HidDevice imu_;      // Gen1
  hidapi_wrapper::HidDevice device_;   // Gen2
  Crc16Table crc_table_{};             // Gen1
  std::optional<std::string> serial_;  // Gen2
};

/// Opens the HID driver for glasses of `model` with `product_id`: the Pro 2 as Gen2, the other
/// models as Gen1, where two interfaces of the same glasses must open; else falls back to an
/// attached Pro 2, whose product and model the result then carries.
DriverResult<ChosenDriver> open_custom_driver(VitureModel model, std::uint16_t product_id);

/// Starts the Gen2 form on an opened interface: reads the serial, switches the IMU on.
DriverResult<std::unique_ptr<VitureCustomDriver>> open_gen2(
    std::shared_ptr<hidapi_wrapper::HidBackend> backend, hidapi_wrapper::HidDevice device);

}  // namespace glasses_drivers::viture
