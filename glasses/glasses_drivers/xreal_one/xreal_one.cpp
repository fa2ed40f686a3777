#include "glasses/glasses_drivers/xreal_one/xreal_one.h"

#include <cstdio>

#include <fmt/format.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/hidapi_wrapper.h"
#include "glasses/glasses_drivers/xreal_one/xreal_one_stream.h"
#include "platform/platform.h"
#include "shared/ar_driver_utils/usb_ids.h"
#include "shared/common_kox/console.h"

namespace glasses_drivers::xreal_one {
namespace {

using ar_driver_utils::GlassSettingKind;

constexpr std::uint16_t kXrealVendor = 0x3318;
constexpr std::uint16_t kAsusVendor = 0x0B05;
constexpr std::size_t kScratchSize = 4096;

using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
namespace setting = ar_driver_utils::glass_setting;

DriverError other(const char* text) { return driver_error::Other{text}; }

}  // namespace

std::array<std::uint8_t, 14> command_packet(std::uint8_t code_high, std::uint8_t code_low,
                                            std::uint8_t value) {
  return {code_high, code_low, 0x00, 0x00, 0x00, 0x08, 0x80,
          0x00,      0x00,     0x01, 0x1A, 0x02, 0x08, value};
}

Link default_link() {
  Link link;
  if (platform::use_fake_backends()) link.host = "127.0.0.1";
  return link;
}

XrealOneDriver::XrealOneDriver(net::TcpStream stream, net::TcpStream command,
                               std::uint16_t product_id, XrealOneModel model,
                               std::chrono::milliseconds read_timeout)
    : command_(std::move(command)),
      stream_(std::move(stream)),
      product_id_(product_id),
      model_(model),
      read_timeout_(read_timeout) {}

HidFuture<DriverResult<GlassesEvent>> XrealOneDriver::read_event() {
  return deferred([this] { return read_sensor_stream(); });
}

DriverResult<GlassesEvent> XrealOneDriver::read_sensor_stream() {
  // A stream that keeps sending but never an acceptable packet still ends the call in time.
  const auto deadline = std::chrono::steady_clock::now() + read_timeout_;
  std::vector<std::uint8_t> scratch(kScratchSize);
  for (;;) {
    if (auto sample = parse_sensor_packet(receive_buffer_)) {
      glasses_event::AccGyro event;
      event.timestamp = sample->timestamp;
      event.gyroscope = sample->gyroscope;
      event.accelerometer = sample->accelerometer;
      return GlassesEvent(event);
    }
    if (drivers_shutting_down() || std::chrono::steady_clock::now() >= deadline) {
      return tl::unexpected(DriverError(driver_error::PacketTimeout{}));
    }
    std::fill(scratch.begin(), scratch.end(), 0);
    auto got = stream_.read(scratch);
    if (!got) {
      common_kox::print_line(fmt::format("Error reading glasses event: {}", got.error().text));
      if (got.error().kind == platform::ErrorKind::Timeout)
        return tl::unexpected(DriverError(driver_error::PacketTimeout{}));
      return tl::unexpected(DriverError::io(got.error()));
    }
    if (*got == 0) {
      common_kox::print_line("Connection closed");
      return tl::unexpected(DriverError::io("Connection closed"));
    }
    receive_buffer_.insert(receive_buffer_.end(), scratch.begin(), scratch.begin() + *got);
  }
}

HidFuture<DriverResult<std::string>> XrealOneDriver::serial_number() {
  return ready(DriverResult<std::string>(std::to_string(product_id_)));
}

std::string_view XrealOneDriver::model_name() const { return glasses_drivers::model_name(model_); }

std::vector<GlassSettingKind> XrealOneDriver::supported_settings() const {
  return {GlassSettingKind::DisplayMode, GlassSettingKind::Brightness,
          GlassSettingKind::ElectrochromicFilm};
}

std::optional<std::int32_t> XrealOneDriver::setting_max_value(GlassSettingKind kind) const {
  return xreal_one_setting_max(kind);
}

HidFuture<DriverResult<void>> XrealOneDriver::apply_setting(const GlassSetting& setting) {
  return ready(apply(setting));
}

DriverResult<void> XrealOneDriver::apply(const GlassSetting& setting) {
  std::array<std::uint8_t, 14> packet{};
  if (const auto* b = std::get_if<setting::Brightness>(&setting)) {
    if (b->level > 10) return tl::unexpected(other("Brightness out of range (0\u201310)"));
    packet = command_packet(0x27, 0x1C, b->level);
  } else if (const auto* d = std::get_if<setting::DisplayMode>(&setting)) {
    const auto mode = d->mode;
    if (static_cast<int>(mode) >= 4)
      return tl::unexpected(DriverError(driver_error::NotSupported{}));
    const bool stereo = mode == DisplayMode::Stereo || mode == DisplayMode::StereoHighRefreshRate;
    packet = command_packet(0x28, 0x22, stereo ? 1 : 0);
  } else if (const auto* e = std::get_if<setting::ElectrochromicFilm>(&setting)) {
    if (e->level > 2) {
      return tl::unexpected(
          other("Electrochromic level out of range (0=lightest, 1=middle, 2=dimmest)"));
    }
    packet = command_packet(0x27, 0x27, e->level);
  } else {
    return tl::unexpected(DriverError(driver_error::NotImplemented{}));
  }
  if (auto written = command_.write_all(packet); !written) {
    return tl::unexpected(DriverError::io(written.error()));
  }
  if (const auto* b = std::get_if<setting::Brightness>(&setting)) {
    brightness_ = {true, b->level};
  } else if (const auto* d = std::get_if<setting::DisplayMode>(&setting)) {
    display_mode_ = static_cast<std::uint8_t>(d->mode);
  } else if (const auto* e = std::get_if<setting::ElectrochromicFilm>(&setting)) {
    dimming_ = {true, e->level};
  }
  return {};
}

HidFuture<DriverResult<GlassSetting>> XrealOneDriver::read_setting(GlassSettingKind kind) {
  return ready(remembered(kind));
}

DriverResult<GlassSetting> XrealOneDriver::remembered(GlassSettingKind kind) const {
  switch (kind) {
    case GlassSettingKind::Brightness:
      if (!brightness_.applied) {
        return tl::unexpected(other("Brightness not read from device; apply first"));
      }
      return GlassSetting(setting::Brightness{brightness_.value});
    case GlassSettingKind::DisplayMode:
      if (display_mode_ == 255) {
        return tl::unexpected(other("Display mode not read from device; apply first"));
      }
      return GlassSetting(setting::DisplayMode{static_cast<DisplayMode>(display_mode_)});
    case GlassSettingKind::ElectrochromicFilm:
      if (!dimming_.applied) {
        return tl::unexpected(other("Dimmer level not read from device; apply first"));
      }
      return GlassSetting(setting::ElectrochromicFilm{dimming_.value});
    default:
      return tl::unexpected(DriverError(driver_error::NotSupported{}));
  }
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
                                          found->second, link.read_timeout);
}

}  // namespace glasses_drivers::xreal_one
