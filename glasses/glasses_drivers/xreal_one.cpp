#include "glasses/glasses_drivers/xreal_one.h"

#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "platform/platform.h"
#include "shared/ar_driver_utils/usb_ids.h"

namespace glasses_drivers::xreal_one {
namespace {

using ar_driver_utils::GlassSettingKind;

constexpr std::uint16_t kXrealVendor = 0x3318;
constexpr std::uint16_t kAsusVendor = 0x0B05;

}  // namespace

Link default_link() {
  Link link;
  if (platform::use_fake_backends()) link.host = "127.0.0.1";
  return link;
}

XrealOneDriver::XrealOneDriver(net::TcpStream stream, net::TcpStream command,
                               std::uint16_t product_id, XrealOneModel model)
    : command_(std::move(command)),
      stream_(std::move(stream)),
      product_id_(product_id),
      model_(model) {}

HidFuture<DriverResult<GlassesEvent>> XrealOneDriver::read_event() {
  return ready_error<GlassesEvent>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<std::string>> XrealOneDriver::serial_number() {
  return ready(DriverResult<std::string>(std::to_string(product_id_)));
}

std::string_view XrealOneDriver::model_name() const {
  return glasses_drivers::model_name(model_);
}

std::vector<GlassSettingKind> XrealOneDriver::supported_settings() const {
  return {GlassSettingKind::DisplayMode, GlassSettingKind::Brightness,
          GlassSettingKind::ElectrochromicFilm};
}

std::optional<std::int32_t> XrealOneDriver::setting_max_value(GlassSettingKind kind) const {
  return xreal_one_setting_max(kind);
}

HidFuture<DriverResult<void>> XrealOneDriver::apply_setting(const ar_driver_utils::GlassSetting&) {
  return ready_error<void>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<ar_driver_utils::GlassSetting>> XrealOneDriver::read_setting(
    GlassSettingKind) {
  return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotImplemented{});
}

std::optional<float> XrealOneDriver::pitch_adjustment() const {
  return glasses_drivers::pitch_adjustment(model_);
}

DriverResult<std::unique_ptr<XrealOneDriver>> open_xreal_one(const Link& link) {
  auto backend = hidapi_wrapper::hid_api().wait();
  if (!backend) return tl::unexpected(backend.error());

  std::optional<std::pair<std::uint16_t, XrealOneModel>> found;
  for (const auto& record : (*backend)->enumerate().wait()) {
    if (record.vendor_id != kXrealVendor && record.vendor_id != kAsusVendor) continue;
    if (auto model = ar_driver_utils::xreal_one_model_from_product_id(record.product_id)) {
      found = std::pair{record.product_id, *model};
      break;
    }
  }
  if (!found) return tl::unexpected(DriverError(driver_error::NotFound{}));

  auto stream = net::TcpStream::connect(link.host, link.stream_port, link.connect_timeout);
  if (!stream) return tl::unexpected(DriverError::io(stream.error()));
  if (auto set = stream->set_read_timeout(link.read_timeout); !set) {
    return tl::unexpected(DriverError::io(set.error()));
  }
  auto command = net::TcpStream::connect(link.host, link.command_port, link.connect_timeout);
  if (!command) return tl::unexpected(DriverError::io(command.error()));
  return std::make_unique<XrealOneDriver>(std::move(*stream), std::move(*command), found->first,
                                          found->second);
}

}  // namespace glasses_drivers::xreal_one
