#pragma once
// The VITURE driver through the glasses maker's SDK library, loaded at run time: the SDK's
// device provider for one pair of glasses, its callbacks turned into events, 6DoF poses polled
// where the glasses need it, the glasses' settings, and the statistics registration.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "glasses/glasses_drivers/viture/viture.h"
#include "glasses/glasses_drivers/viture/viture_sdk_library.h"

namespace glasses_drivers::viture {

/// The SDK's device types.
enum class SdkDeviceType : std::uint32_t { Gen1 = 0, Gen2 = 1, Carina = 2 };

/// The statistics bind thread: joined by the teardown, or left running (and the library kept
/// loaded) when it does not end in time. The bind runs inside the SDK and cannot see a stop.
struct StatThread {
  std::jthread thread;
  std::future<void> done;
};

class VitureOfficialDriver final : public VitureDriver {
 public:
  struct Status {
    bool initialized = false;
    bool started = false;
    bool imu_opened = false;
    std::uint8_t imu_pose_mode = 0;
  };

  VitureOfficialDriver(VitureSdkLibrary sdk, void* provider, Status status,
                       std::optional<StatThread> stat, std::uint16_t product_id,
                       std::uint32_t device_type, bool pose_polling, bool six_dof,
                       std::optional<VitureModel> model, std::optional<std::string> serial,
                       std::chrono::milliseconds stat_wait);
  /// Tears the provider down; see `teardown_provider`.
  ~VitureOfficialDriver() override;
  VitureOfficialDriver(const VitureOfficialDriver&) = delete;
  VitureOfficialDriver& operator=(const VitureOfficialDriver&) = delete;

  /// The next SDK event, waiting at most 500 ms; a polled 6DoF pose in its place where the
  /// glasses need polling.
  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  void reset_pose(const ResetPoseValue& pose) override;
  std::optional<std::string> serial_number() const override { return serial_; }
  CameraPoll poll_camera_frame() override;
  std::optional<CarinaInfo> carina_info() const override { return carina_info_; }
  std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const override;
  std::optional<std::int32_t> setting_max_value(
      ar_driver_utils::GlassSettingKind kind) const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting& s) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind kind) override;

  bool pose_polling() const { return pose_polling_; }
  std::uint32_t device_type() const { return device_type_; }

 private:
  std::optional<GlassesEvent> poll_pose();
  bool native_mode() const;
  DriverResult<void> apply(const ar_driver_utils::GlassSetting& s);
  DriverResult<ar_driver_utils::GlassSetting> read(ar_driver_utils::GlassSettingKind kind);

  VitureSdkLibrary sdk_;
  void* provider_;
  Status status_;
  std::optional<StatThread> stat_;
  std::uint16_t product_id_;
  std::uint32_t device_type_;
  bool pose_polling_;
  bool six_dof_;
  bool pose_initialized_ = false;
  std::optional<VitureModel> model_;
  std::optional<std::string> serial_;
  std::optional<CarinaInfo> carina_info_;
  std::chrono::milliseconds stat_wait_;
};

/// Finds and loads the SDK library, starts its device provider for the glasses and opens their
/// IMU. Blocks for `options.settle_delay` and the SDK's own time.
DriverResult<VitureDriverPtr> create_viture_official_driver(
    std::uint16_t product_id, std::optional<ar_driver_utils::GlassesConfig> config,
    std::optional<VitureModel> model, const VitureSdkOptions& options);

/// "invalid parameter (-1)", ..., as an `OtherString`.
DriverError sdk_error(std::int32_t status);

/// Stops what `status` says runs, in reverse order, and destroys the provider when `destroy`;
/// waits at most `stat_wait` for the statistics thread. False when something of the SDK may
/// still run afterwards, so that the library must stay loaded.
bool teardown_provider(const VitureSdkLibrary& sdk, void* provider,
                       VitureOfficialDriver::Status& status, std::optional<StatThread>& stat,
                       bool destroy, std::chrono::milliseconds stat_wait);

// Statistics registration, once per process.
/// Takes the process's claim and starts the bind thread after a successful init; none when the
/// claim is taken or init fails.
std::optional<StatThread> start_stat_reporter(const VitureSdkLibrary& sdk, void* provider,
                                              const VitureStatSettings& settings);
/// Sends the outcome of a bind as a `VitureStatReport` event and logs it.
void report_stat_result(std::int32_t status, std::optional<std::int32_t> http_status);
/// Gives up the claim, as after a failed bind (a process that starts over, tests).
void reset_viture_stat_claim();

/// Sends one item on the process's SDK event channel; dropped when the channel is full.
void send_sdk_event(DriverResult<GlassesEvent> item);
/// The same from a thread of our own, which may wait up to `limit` for room: the one
/// statistics report of a process must not be lost to a burst of samples.
void send_sdk_event_waiting(DriverResult<GlassesEvent> item, std::chrono::milliseconds limit);

}  // namespace glasses_drivers::viture
