#pragma once
// XREAL Air family glasses: the IMU interface streams motion reports and takes IMU commands;
// the microcontroller (MCU) interface gives the serial number and the display mode, takes the
// XBX models' activation and the host's time every 100 ms. Without an MCU the glasses still
// track the head.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/model_catalogue.h"
#include "glasses/glasses_drivers/xreal_air/imu_device.h"

namespace glasses_drivers::xreal_air {

inline constexpr std::uint16_t kVendorId = 0x3318;

/// The HID interface number of an endpoint of a model.
std::int32_t interface_number(XrealModel model, XrealAirEndpoint endpoint);
bool is_xbx(XrealModel model);

/// The MCU interface, shared by the driver and the host-time thread; every exchange holds the
/// mutex from its write until its answer.
struct McuLink {
  explicit McuLink(hidapi_wrapper::HidDevice device) : handle(std::move(device)) {}
  std::mutex mutex;
  hidapi_wrapper::HidDevice handle;
};

/// Sends the host's time to the MCU every 100 ms and discards what the MCU queued meanwhile.
/// Stopping wakes it from its pause at once.
class HostTimeThread {
 public:
  HostTimeThread(std::shared_ptr<McuLink> link, std::shared_ptr<hidapi_wrapper::HidBackend> clock);

 private:
  void run(std::stop_token stop);

  std::shared_ptr<McuLink> link_;
  std::shared_ptr<hidapi_wrapper::HidBackend> backend_;
  std::mutex wake_mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: stopped and joined before the members it uses go
};

/// One request/answer exchange on the MCU: the answer's data.
DriverResult<std::vector<std::uint8_t>> run_mcu_command(McuLink* link, std::uint16_t command,
                                                        std::span<const std::uint8_t> data);
/// One request/answer exchange on the IMU interface: the answer's data.
DriverResult<std::vector<std::uint8_t>> send_imu_command(hidapi_wrapper::HidDeviceHandle* imu,
                                                         std::uint8_t command,
                                                         std::span<const std::uint8_t> data);
/// Reads the configuration text (commands 0x14 and 0x15) and parses it.
DriverResult<nlohmann::json> read_imu_config(hidapi_wrapper::HidDeviceHandle& imu);

/// An opened pair of XREAL Air glasses.
class XrealAirDriver final : public GlassesDevice {
 public:
  XrealAirDriver(std::shared_ptr<hidapi_wrapper::HidBackend> backend, hidapi_wrapper::HidDevice imu,
                 ImuCalibration calibration, std::shared_ptr<McuLink> link,
                 std::uint16_t product_id, XrealModel model);
  ~XrealAirDriver() override;

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override;

  XrealModel model() const { return model_; }
  const ImuCalibration& calibration() const { return calibration_; }
  bool has_mcu() const { return link_ != nullptr; }
  /// Starts the host-time thread on the MCU link (no MCU: nothing).
  void start_host_time();

  DriverResult<GlassesEvent> next_event();
  DriverResult<std::string> read_serial();
  DriverResult<ar_driver_utils::GlassSetting> read_display_mode(ar_driver_utils::GlassSettingKind);
  DriverResult<void> apply_display_mode(const ar_driver_utils::GlassSetting&);

 private:
  std::shared_ptr<hidapi_wrapper::HidBackend> backend_;
  hidapi_wrapper::HidDevice imu_;
  ImuCalibration calibration_;
  std::shared_ptr<McuLink> link_;
  std::uint16_t product_id_;
  XrealModel model_;
  std::unique_ptr<HostTimeThread> host_time_;
  std::vector<std::uint8_t> buffer_;
};

/// Finds the first XREAL Air interface, opens its IMU and MCU endpoints, activates XBX models,
/// reads the configuration and starts the IMU stream and the host-time thread.
DriverResult<std::unique_ptr<XrealAirDriver>> open_xreal_air_driver();

}  // namespace glasses_drivers::xreal_air
