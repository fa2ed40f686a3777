#include "glasses/glasses_drivers/viture/viture.h"

#include <cstdlib>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/hid_manager.h"
#include "glasses/glasses_drivers/viture/log.h"
#include "glasses/glasses_drivers/viture/viture_bridge_client.h"
#include "glasses/glasses_drivers/viture/viture_custom.h"
#include "glasses/glasses_drivers/viture/viture_official.h"
#include "platform/usb_devices.h"
#include "shared/ar_driver_utils/usb_ids.h"

namespace glasses_drivers::viture {
namespace {

using ar_driver_utils::GlassesConfig;

std::optional<VitureModel> model_of(std::uint16_t product_id) {
  auto model = ar_driver_utils::viture_model_from_product_id(product_id);
  return model ? std::optional(*model) : std::nullopt;
}

// One candidate product: a driver, or false after the error line.
std::optional<ChosenDriver> try_product(const std::optional<GlassesConfig>& config,
                                        std::uint16_t product_id, bool force_bridge,
                                        const VitureOptions& options) {
  auto chosen =
      choose_viture_driver(config, product_id, force_bridge, model_of(product_id), options);
  if (chosen) return std::move(*chosen);
  log()->error("Failed to create Viture driver for product id {}: {}", product_id,
               chosen.error().display());
  return std::nullopt;
}

}  // namespace

VitureDevice::VitureDevice(VitureDriverPtr driver, std::uint16_t product_id,
                           std::optional<VitureModel> model)
    : driver_(std::move(driver)), product_id_(product_id), model_(model) {}

HidFuture<DriverResult<GlassesEvent>> VitureDevice::read_event() { return driver_->read_event(); }

HidFuture<DriverResult<std::string>> VitureDevice::serial_number() {
  auto serial = driver_->serial_number();
  return ready(DriverResult<std::string>(serial ? *serial : std::to_string(product_id_)));
}

std::string_view VitureDevice::model_name() const { return glasses_drivers::model_name(model_); }

std::vector<ar_driver_utils::GlassSettingKind> VitureDevice::supported_settings() const {
  return driver_->supported_settings();
}

std::optional<std::int32_t> VitureDevice::setting_max_value(
    ar_driver_utils::GlassSettingKind kind) const {
  return driver_->setting_max_value(kind);
}

HidFuture<DriverResult<void>> VitureDevice::apply_setting(const ar_driver_utils::GlassSetting& s) {
  return driver_->apply_setting(s);
}

HidFuture<DriverResult<ar_driver_utils::GlassSetting>> VitureDevice::read_setting(
    ar_driver_utils::GlassSettingKind kind) {
  return driver_->read_setting(kind);
}

void VitureDevice::reset_pose(const ResetPoseValue& pose) { driver_->reset_pose(pose); }

std::optional<float> VitureDevice::pitch_adjustment() const {
  return glasses_drivers::pitch_adjustment(model_);
}

std::optional<CarinaInfo> VitureDevice::carina_info() const { return driver_->carina_info(); }

CameraPoll VitureDevice::poll_camera_frame() { return driver_->poll_camera_frame(); }

bool viture_force_bridge() {
  const char* value = std::getenv("VITURE_FORCE_BRIDGE");
  if (!value) return false;
  const std::string_view text(value);
  if (text == "1") return true;
  if (text.size() != 4) return false;
  constexpr std::string_view kTrue = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kTrue[i]) return false;
  }
  return true;
}

DriverResult<ChosenDriver> choose_viture_driver(std::optional<GlassesConfig> config,
                                                std::uint16_t product_id, bool force_bridge,
                                                std::optional<VitureModel> model,
                                                const VitureOptions& options) {
  if (force_bridge) {
    log()->info("Connecting to Viture x64 bridge process for product 0x{:04X}...", product_id);
    auto client = create_viture_bridge_client(product_id, config ? config->viture : std::nullopt,
                                              options.bridge);
    if (client) {
      log()->info("Using Viture x64 bridge driver");
      return ChosenDriver{std::move(*client), product_id, model};
    }
    log()->warn("Failed to launch/connect to Viture x64 bridge: {}", client.error().display());
  }

  auto official = create_viture_official_driver(product_id, std::move(config), model, options.sdk);
  if (official) {
    log()->info("Using official Viture driver");
    return ChosenDriver{std::move(*official), product_id, model};
  }
  log()->error("Failed to create official Viture driver: {}", official.error().display());

  if (!model || *model == VitureModel::LumaUltra || *model == VitureModel::Beast) {
    return tl::unexpected(DriverError(driver_error::Other{"Viture requires official SDK"}));
  }
  log()->info("Using custom Viture driver");
  return open_custom_driver(*model, product_id);
}

DriverResult<GlassesDevicePtr> open_viture_device(const std::optional<GlassesConfig>& config,
                                                  const VitureOptions& options) {
  const bool force_bridge = viture_force_bridge();
  auto product_ids = hid_manager::product_ids_for_vendor(kVitureVendorId).wait();
  if (!product_ids) return tl::unexpected(DriverError(driver_error::NotFound{}));

  std::optional<ChosenDriver> chosen;
  for (auto product_id : *product_ids) {
    if (!model_of(product_id)) {
      log()->debug("Viture HID product 0x{:04X} is not a valid Viture model", product_id);
      continue;
    }
    chosen = try_product(config, product_id, force_bridge, options);
    if (chosen) {
      log()->debug("VitureModel present in Hid devices");
      break;
    }
  }
  if (!chosen) {
    auto usb = platform::usb_facility()->devices();
    for (const auto& device : usb ? *usb : std::vector<platform::UsbDeviceInfo>{}) {
      if (device.vendor_id != kVitureVendorId) continue;
      if (!model_of(device.product_id)) {
        log()->error("Viture usb product 0x{:04X} is not a valid Viture model", device.product_id);
        continue;
      }
      chosen = try_product(config, device.product_id, force_bridge, options);
      if (chosen) break;
    }
  }
  if (!chosen) return tl::unexpected(DriverError(driver_error::NotFound{}));
  return GlassesDevicePtr(
      std::make_unique<VitureDevice>(std::move(chosen->driver), chosen->product_id, chosen->model));
}

}  // namespace glasses_drivers::viture

namespace glasses_drivers {

DriverResult<GlassesDevicePtr> open_viture(
    const std::optional<ar_driver_utils::GlassesConfig>& config) {
  return viture::open_viture_device(config, {});
}

}  // namespace glasses_drivers
