#pragma once
// VITURE glasses: one device over three drivers (the maker's SDK library, a helper process that
// hosts that library, and the glasses' own HID protocol), and the choice among them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glasses/glasses_drivers/glasses_device.h"
#include "glasses/glasses_drivers/model_catalogue.h"
#include "shared/ar_driver_utils/glasses_config.h"

namespace glasses_drivers::viture {

inline constexpr std::uint16_t kVitureVendorId = 0x35CA;

/// The interface of the three VITURE drivers; owned by `VitureDevice`.
class VitureDriver {
 public:
  virtual ~VitureDriver() = default;
  virtual HidFuture<DriverResult<GlassesEvent>> read_event() = 0;
  virtual void reset_pose(const ResetPoseValue&) {}
  virtual std::optional<std::string> serial_number() const { return std::nullopt; }
  virtual CameraPoll poll_camera_frame() { return std::nullopt; }
  virtual std::optional<CarinaInfo> carina_info() const { return std::nullopt; }
  virtual std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const { return {}; }
  virtual std::optional<std::int32_t> setting_max_value(ar_driver_utils::GlassSettingKind) const {
    return std::nullopt;
  }
  virtual HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) = 0;
  virtual HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) = 0;
};

using VitureDriverPtr = std::unique_ptr<VitureDriver>;

/// The glasses as the bridge sees them: the chosen driver, with the model's name and pitch and
/// the product id in decimal as the serial of a driver that has none.
class VitureDevice final : public GlassesDevice {
 public:
  VitureDevice(VitureDriverPtr driver, std::uint16_t product_id, std::optional<VitureModel> model);

  HidFuture<DriverResult<GlassesEvent>> read_event() override;
  HidFuture<DriverResult<std::string>> serial_number() override;
  std::string_view model_name() const override;
  std::vector<ar_driver_utils::GlassSettingKind> supported_settings() const override;
  std::optional<std::int32_t> setting_max_value(
      ar_driver_utils::GlassSettingKind kind) const override;
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting& s) override;
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind kind) override;
  void reset_pose(const ResetPoseValue& pose) override;
  std::optional<float> pitch_adjustment() const override;
  std::optional<CarinaInfo> carina_info() const override;
  CameraPoll poll_camera_frame() override;

  std::uint16_t product_id() const { return product_id_; }
  std::optional<VitureModel> model() const { return model_; }
  VitureDriver& driver() { return *driver_; }

 private:
  VitureDriverPtr driver_;
  std::uint16_t product_id_;
  std::optional<VitureModel> model_;
};

/// The statistics registration's values. The identifier and the key are build settings (the
/// CMake cache variables ORVELXR_VITURE_STAT_APP_ID and ORVELXR_VITURE_STAT_APP_KEY), not
/// texts of the code.
struct VitureStatSettings {
  /// Issued by the statistics service: 12 upper-case hexadecimal characters.
  std::string app_id;
  /// GUID form, 36 characters.
  std::string app_key;
  std::string app_name = "OrvelXR";

  /// The values this build was configured with.
  static VitureStatSettings configured();
};

/// What the SDK driver may vary; the defaults are the production ones.
struct VitureSdkOptions {
  /// Searched for the library when no `sdk_path` is configured; none = the program's own folder.
  std::optional<std::string> program_folder;
  /// The pause between initialising and starting the provider, which the SDK needs.
  std::chrono::milliseconds settle_delay{1000};
  /// How long the teardown waits for the statistics thread.
  std::chrono::milliseconds stat_wait{3000};
  VitureStatSettings stat = VitureStatSettings::configured();
};

/// What the helper-process driver may vary.
struct VitureBridgeOptions {
  /// Searched for the helper when `VITURE_BRIDGE_PATH` names none; none = the program's folder.
  std::optional<std::string> program_folder;
  /// The longest wait for the helper to connect, and again for its first message. It must
  /// leave the helper time to open the glasses.
  std::chrono::milliseconds connect_timeout{15000};
};

struct VitureOptions {
  VitureSdkOptions sdk;
  VitureBridgeOptions bridge;
};

/// True when VITURE_FORCE_BRIDGE is exactly "1" or "true" in any ASCII letter case.
bool viture_force_bridge();

/// A chosen driver with the glasses it drives: the product and model can differ from the
/// candidate's when the HID driver fell back to other attached glasses.
struct ChosenDriver {
  VitureDriverPtr driver;
  std::uint16_t product_id = 0;
  std::optional<VitureModel> model;
};

/// The helper process when forced, else (or when it fails) the SDK driver, else the HID driver
/// for the models that run without the maker's library.
DriverResult<ChosenDriver> choose_viture_driver(
    std::optional<ar_driver_utils::GlassesConfig> config, std::uint16_t product_id,
    bool force_bridge, std::optional<VitureModel> model, const VitureOptions& options = {});

/// The VITURE opening: each attached VITURE product of the HID list, then of the USB list,
/// until a driver opens.
DriverResult<GlassesDevicePtr> open_viture_device(
    const std::optional<ar_driver_utils::GlassesConfig>& config, const VitureOptions& options);

}  // namespace glasses_drivers::viture
