#include "glasses/glasses_drivers/xreal_air/xreal_air.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/utf8_text.h"
#include "glasses/glasses_drivers/xreal_air/log.h"
#include "glasses/glasses_drivers/xreal_air/mcu_packet.h"

namespace glasses_drivers::xreal_air {
namespace {

using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
using hidapi_wrapper::HidDeviceHandle;

constexpr std::size_t kReadSize = 512;
constexpr int kMaxReads = 64;
constexpr int kMcuTimeoutMs = 1000;
constexpr int kImuTimeoutMs = 250;
constexpr int kXbxReads = 8;
constexpr int kXbxTimeoutMs = 250;
// A drain stops here even if the interface keeps delivering.
constexpr int kMaxDrainReads = 256;
// The configuration is a few kilobytes of JSON; anything far larger is a broken answer.
constexpr std::uint32_t kMaxConfigLength = 1u << 20;
constexpr auto kHostTimePeriod = std::chrono::milliseconds(100);

DriverError other(const char* text) { return driver_error::Other{text}; }

tl::unexpected<DriverError> fail(DriverError e) { return tl::unexpected(std::move(e)); }

std::uint64_t unix_nanos(hidapi_wrapper::DriverClock& clock) {
  const auto us = clock.system_now().count();
  return us < 0 ? 0 : static_cast<std::uint64_t>(us) * 1000u;
}

void drain(HidDeviceHandle& handle) {
  std::array<std::uint8_t, kReadSize> buffer{};
  for (int i = 0; i < kMaxDrainReads; ++i) {
    buffer.fill(0);
    auto got = handle.read_timeout(buffer, 0).wait();
    if (!got || *got == 0) return;
  }
}

DriverResult<void> write_report(HidDeviceHandle& handle, const OutputReport& report) {
  auto written = handle.write(report).wait();
  if (!written) return fail(DriverError::hid(written.error()));
  return {};
}

// One command to the XBX MCU during activation: any packet start in the answer acknowledges it.
DriverResult<void> send_xbx_command(HidDeviceHandle& handle, std::uint16_t command,
                                    std::span<const std::uint8_t> data) {
  if (auto w = write_report(handle, mcu_packet(command, data)); !w) return w;
  std::array<std::uint8_t, kReadSize> buffer{};
  for (int i = 0; i < kXbxReads; ++i) {
    buffer.fill(0);
    auto got = handle.read_timeout(buffer, kXbxTimeoutMs).wait();
    if (!got || *got == 0) continue;
    const std::size_t head = std::min<std::size_t>(*got, 4);
    if (std::find(buffer.begin(), buffer.begin() + head, 0xFD) != buffer.begin() + head) return {};
  }
  return fail(
      driver_error::OtherString{fmt::format("XBX MCU command 0x{:02x} timed out", command)});
}

DriverResult<void> activate_xbx(McuLink& link, hidapi_wrapper::DriverClock& clock) {
  std::lock_guard lock(link.mutex);
  auto& handle = *link.handle;
  drain(handle);
  constexpr std::array<std::uint8_t, 4> kOne{1, 0, 0, 0};
  constexpr std::array<std::uint8_t, 5> kVersion{'3', '.', '1', '.', '1'};
  const std::span<const std::uint8_t> none;
  const std::pair<std::uint16_t, std::span<const std::uint8_t>> steps[] = {
      {0x26, none}, {0x57, none}, {0x12, kOne},    {0x02, kOne},
      {0x34, none}, {0x35, none}, {0x31, kVersion}};
  for (const auto& [command, data] : steps) {
    if (auto r = send_xbx_command(handle, command, data); !r) return r;
  }
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t now = unix_nanos(clock);
    std::array<std::uint8_t, 8> time{};
    for (int b = 0; b < 8; ++b) time[b] = static_cast<std::uint8_t>(now >> (8 * b));
    if (auto r = send_xbx_command(handle, 0x1A, time); !r) return r;
  }
  return {};
}

DriverResult<hidapi_wrapper::HidDevice> open_nreal_endpoint(hidapi_wrapper::HidBackend& backend,
                                                            XrealModel model,
                                                            XrealAirEndpoint endpoint) {
  const std::int32_t wanted = interface_number(model, endpoint);
  std::vector<std::int32_t> found;
  for (const auto& info : backend.enumerate().wait()) {
    if (info.vendor_id != kVendorId) continue;
    auto m = ar_driver_utils::xreal_model_from_product_id(info.product_id);
    if (!m || *m != model) continue;
    found.push_back(info.interface_number);
    if (info.interface_number == wanted) {
      auto opened = hidapi_wrapper::open_device(backend, info).wait();
      if (!opened) return fail(DriverError::hid(opened.error()));
      return std::move(*opened);
    }
  }
  util_log()->warn(
      "open_nreal_endpoint: wanted {} (interface={}) for {}, but only found interfaces [{}] for "
      "this vendor/model",
      variant_name(endpoint), wanted, variant_name(model), fmt::join(found, ", "));
  return fail(driver_error::NotFound{});
}

hidapi_wrapper::HidDevice open_mcu_endpoint(hidapi_wrapper::HidBackend& backend, XrealModel model) {
  auto opened = open_nreal_endpoint(backend, model, XrealAirEndpoint::Mcu);
  if (opened) return std::move(*opened);
  xreal_air::log()->warn("XrealAir: MCU endpoint not opened for {}: {}; continuing IMU-only",
                         glasses_drivers::model_name(model), opened.error().display());
  return nullptr;
}

std::shared_ptr<McuLink> start_mcu_link(hidapi_wrapper::HidDevice handle, XrealModel model,
                                        hidapi_wrapper::DriverClock& clock) {
  auto log = xreal_air::log();
  if (!handle) {
    if (is_xbx(model)) log->warn("XrealAir: XBX MCU not available, continuing without MCU");
    return nullptr;
  }
  auto link = std::make_shared<McuLink>(std::move(handle));
  if (!is_xbx(model)) return link;
  if (auto activated = activate_xbx(*link, clock); !activated) {
    log->warn("XrealAir: XBX activation failed: {}, continuing without MCU",
              activated.error().display());
    return nullptr;
  }
  return link;
}

void bring_up_imu(HidDeviceHandle& imu, XrealModel model, ImuCalibration& calibration) {
  auto log = imu_log();
  if (!is_xbx(model)) {
    auto config = read_imu_config(imu);
    if (config) {
      calibration = load_imu_config(*config);
    } else {
      log->warn("XrealAir IMU: failed to parse config: {}", config.error().display());
    }
  } else if (auto sync = send_imu_command(&imu, 0x1A, {}); !sync) {
    log->warn("XrealAir IMU: failed to sync IMU: {}", sync.error().display());
  }
  log->debug("XrealAir IMU: turning on IMU stream");
  constexpr std::array<std::uint8_t, 1> kOn{0x01};
  if (auto on = send_imu_command(&imu, 0x19, kOn); !on) {
    log->warn("XrealAir IMU: failed to start IMU stream: {}", on.error().display());
  }
}

std::optional<DisplayMode> mode_of_byte(std::uint8_t b, bool xbx) {
  switch (b) {
    case 1:
      return DisplayMode::Normal;
    case 3:
      return DisplayMode::Stereo;
    case 4:
      return xbx ? DisplayMode::StereoHighRefreshRate : DisplayMode::NormalHighRefreshRate;
    case 5:
      return xbx ? std::nullopt : std::optional(DisplayMode::Normal);
    case 8:
      return xbx ? std::nullopt : std::optional(DisplayMode::HalfSBS);
    case 9:
      return xbx ? std::nullopt : std::optional(DisplayMode::NormalHighRefreshRate);
    case 10:
    case 11:
      return DisplayMode::NormalHighRefreshRate;
    case 17:
      return xbx ? std::optional(DisplayMode::NormalHighRefreshRate) : std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint8_t> byte_of_mode(DisplayMode mode, bool xbx) {
  switch (mode) {
    case DisplayMode::Normal:
      return 1;
    case DisplayMode::NormalHighRefreshRate:
      return 11;
    case DisplayMode::Stereo:
      return 3;
    // Reads back as NormalHighRefreshRate on the non-XBX models; the glasses' own values.
    case DisplayMode::StereoHighRefreshRate:
      return xbx ? 4 : 9;
    case DisplayMode::HalfSBS:
      return xbx ? std::nullopt : std::optional<std::uint8_t>(8);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::int32_t interface_number(XrealModel model, XrealAirEndpoint endpoint) {
  const bool imu = endpoint == XrealAirEndpoint::Imu;
  switch (model) {
    case XrealModel::Air:
    case XrealModel::Air2:
    case XrealModel::Air2Pro:
      return imu ? 3 : 4;
    case XrealModel::Air2Ultra:
      return imu ? 2 : 0;
    default:
      return imu ? 1 : 0;
  }
}

bool is_xbx(XrealModel model) {
  return model == XrealModel::XbxA01 || model == XrealModel::XbxA01Plus;
}

DriverResult<std::vector<std::uint8_t>> run_mcu_command(McuLink* link, std::uint16_t command,
                                                        std::span<const std::uint8_t> data) {
  if (link == nullptr) return fail(driver_error::NotSupported{});
  std::lock_guard lock(link->mutex);
  if (auto w = write_report(*link->handle, mcu_packet(command, data)); !w) {
    return fail(w.error());
  }
  std::array<std::uint8_t, kReadSize> buffer{};
  for (int i = 0; i < kMaxReads; ++i) {
    buffer.fill(0);
    auto got = link->handle->read_timeout(buffer, kMcuTimeoutMs).wait();
    if (!got) return fail(DriverError::hid(got.error()));
    if (*got == 0) return fail(driver_error::PacketTimeout{});
    auto answer = parse_mcu_answer(std::span(buffer).first(*got));
    if (!answer) return fail(other("Malformed packet received"));
    if (answer->command == command) return std::move(answer->data);
  }
  return fail(other("Received too many unrelated packets"));
}

DriverResult<std::vector<std::uint8_t>> send_imu_command(HidDeviceHandle* imu, std::uint8_t command,
                                                         std::span<const std::uint8_t> data) {
  if (imu == nullptr) return fail(driver_error::NotFound{});
  if (data.size() > kImuMaxData) return fail(other("Couldn't get acknowledgement to command"));
  if (auto w = write_report(*imu, imu_packet(command, data)); !w) return fail(w.error());
  std::array<std::uint8_t, kReadSize> buffer{};
  for (int i = 0; i < kMaxReads; ++i) {
    buffer.fill(0);
    auto got = imu->read_timeout(buffer, kImuTimeoutMs).wait();
    if (!got) return fail(DriverError::hid(got.error()));
    if (*got == 0) return fail(driver_error::PacketTimeout{});
    if (auto answer = parse_imu_answer(std::span(buffer).first(*got))) return std::move(*answer);
  }
  return fail(other("Couldn't get acknowledgement to command"));
}

DriverResult<nlohmann::json> read_imu_config(HidDeviceHandle& imu) {
  constexpr std::array<std::uint8_t, 1> kOff{0x00};
  if (auto off = send_imu_command(&imu, 0x19, kOff); !off) return fail(off.error());
  auto size = send_imu_command(&imu, 0x14, {});
  if (!size) return fail(size.error());
  if (size->size() != 4) return fail(other("Invalid config length"));
  const std::uint32_t length = (*size)[0] | ((*size)[1] << 8) | ((*size)[2] << 16) |
                               (static_cast<std::uint32_t>((*size)[3]) << 24);
  if (length > kMaxConfigLength) return fail(other("Invalid config length"));
  std::vector<std::uint8_t> text;
  text.reserve(length);
  while (text.size() < length) {
    auto part = send_imu_command(&imu, 0x15, {});
    if (!part) return fail(part.error());
    // An answer without data would never finish the transfer.
    if (part->empty()) return fail(other("Invalid glasses config (transfer stalled)"));
    text.insert(text.end(), part->begin(), part->end());
  }
  if (!valid_utf8(text)) return fail(other("Invalid glasses config (not utf-8)"));
  auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) {
    return fail(other("Invalid glasses config format (JSON parse error)"));
  }
  return parsed;
}

HostTimeThread::HostTimeThread(std::shared_ptr<McuLink> link,
                               std::shared_ptr<hidapi_wrapper::HidBackend> backend)
    : link_(std::move(link)),
      backend_(std::move(backend)),
      thread_([this](std::stop_token stop) { run(stop); }) {}

void HostTimeThread::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::lock_guard lock(link_->mutex);
      (void)link_->handle->write(host_time_packet(unix_nanos(backend_->clock()))).wait();
      drain(*link_->handle);
    }
    // Real time, not the drivers' clock: the pause paces the thread, and a stop cuts it short.
    std::unique_lock lock(wake_mutex_);
    wake_.wait_for(lock, stop, kHostTimePeriod, [] { return false; });
  }
}

XrealAirDriver::XrealAirDriver(std::shared_ptr<hidapi_wrapper::HidBackend> backend,
                               hidapi_wrapper::HidDevice imu, ImuCalibration calibration,
                               std::shared_ptr<McuLink> link, std::uint16_t product_id,
                               XrealModel model)
    : backend_(std::move(backend)),
      imu_(std::move(imu)),
      calibration_(std::move(calibration)),
      link_(std::move(link)),
      product_id_(product_id),
      model_(model),
      buffer_(kReadSize) {}

XrealAirDriver::~XrealAirDriver() { host_time_.reset(); }

void XrealAirDriver::start_host_time() {
  if (link_ && !host_time_) host_time_ = std::make_unique<HostTimeThread>(link_, backend_);
}

DriverResult<GlassesEvent> XrealAirDriver::next_event() {
  if (!imu_) return fail(driver_error::NotFound{});
  // Bounded so that a stream of foreign reports still lets the bridge see its commands.
  for (int i = 0; i < kMaxReads; ++i) {
    if (drivers_shutting_down()) return fail(driver_error::PacketTimeout{});
    std::fill(buffer_.begin(), buffer_.end(), 0);
    auto got = read_in_slices(*imu_, buffer_, kImuTimeoutMs);
    if (!got) return fail(DriverError::hid(got.error()));
    const std::size_t n = *got;
    if (n == 0) return fail(driver_error::PacketTimeout{});
    if (n < 4) continue;
    std::size_t start = 0;
    if (buffer_[0] == 0x01 && buffer_[1] == 0x02) {
      start = 0;
    } else if (n > 4 && buffer_[1] == 0x01 && buffer_[2] == 0x02) {
      start = 1;
    } else {
      continue;
    }
    // A cut-off report would decode its missing bytes as zeros: not a sample.
    if (n < start + 4 + kImuBlockSize) continue;
    return decode_imu_report(calibration_, buffer_, start);
  }
  return fail(driver_error::PacketTimeout{});
}

DriverResult<std::string> XrealAirDriver::read_serial() {
  auto answer = run_mcu_command(link_.get(), 0x15, {});
  if (!answer) return fail(answer.error());
  const auto rest = std::span(*answer).subspan(answer->empty() ? 0 : 1);
  if (answer->empty() || !valid_utf8(rest)) return std::to_string(product_id_);
  return std::string(rest.begin(), rest.end());
}

DriverResult<GlassSetting> XrealAirDriver::read_display_mode(GlassSettingKind kind) {
  if (kind != GlassSettingKind::DisplayMode) {
    return fail(driver_error::NotImplemented{});
  }
  auto answer = run_mcu_command(link_.get(), 0x07, {});
  if (!answer) return fail(answer.error());
  const auto& a = *answer;
  const bool xbx = is_xbx(model_);
  std::uint8_t mode_byte = 0;
  if (xbx) {
    if (a.size() < 5) return fail(other("Invalid XBX display mode response"));
    const std::uint32_t v =
        a[1] | (a[2] << 8) | (a[3] << 16) | (static_cast<std::uint32_t>(a[4]) << 24);
    if (v > 255) return fail(other("Unknown display mode"));
    mode_byte = v == 0 ? a[0] : a[1];
  } else {
    if (a.size() < 2) return fail(other("Invalid display mode response"));
    mode_byte = a[1];
  }
  const auto mode = mode_of_byte(mode_byte, xbx);
  if (!mode) return fail(other("Unknown display mode"));
  return GlassSetting(ar_driver_utils::glass_setting::DisplayMode{*mode});
}

DriverResult<void> XrealAirDriver::apply_display_mode(const GlassSetting& setting) {
  const auto* wanted = std::get_if<ar_driver_utils::glass_setting::DisplayMode>(&setting);
  if (wanted == nullptr) return fail(driver_error::NotImplemented{});
  const bool xbx = is_xbx(model_);
  const auto mode_byte = byte_of_mode(wanted->mode, xbx);
  if (!mode_byte) return fail(driver_error::NotSupported{});
  std::vector<std::uint8_t> data{*mode_byte};
  if (xbx) data.resize(4, 0);
  auto answer = run_mcu_command(link_.get(), 0x08, data);
  if (!answer) return fail(answer.error());
  if (answer->empty() || (*answer)[0] != 0) {
    return fail(other("Display mode setting unsuccessful"));
  }
  return {};
}

HidFuture<DriverResult<GlassesEvent>> XrealAirDriver::read_event() {
  return deferred([this] { return next_event(); });
}

HidFuture<DriverResult<std::string>> XrealAirDriver::serial_number() {
  return deferred([this] { return read_serial(); });
}

std::string_view XrealAirDriver::model_name() const { return glasses_drivers::model_name(model_); }

std::vector<GlassSettingKind> XrealAirDriver::supported_settings() const {
  return {GlassSettingKind::DisplayMode};
}

HidFuture<DriverResult<void>> XrealAirDriver::apply_setting(const GlassSetting& setting) {
  return deferred([this, setting] { return apply_display_mode(setting); });
}

HidFuture<DriverResult<GlassSetting>> XrealAirDriver::read_setting(GlassSettingKind kind) {
  return deferred([this, kind] { return read_display_mode(kind); });
}

DriverResult<std::unique_ptr<XrealAirDriver>> open_xreal_air_driver() {
  auto backend_result = hidapi_wrapper::hid_api().wait();
  if (!backend_result) return fail(backend_result.error());
  std::shared_ptr<hidapi_wrapper::HidBackend> backend = *backend_result;
  auto& clock = backend->clock();

  std::optional<std::pair<std::uint16_t, XrealModel>> chosen;
  for (const auto& info : backend->enumerate().wait()) {
    if (info.vendor_id != kVendorId) continue;
    if (auto m = ar_driver_utils::xreal_model_from_product_id(info.product_id)) {
      chosen = {info.product_id, *m};
      break;
    }
  }
  if (!chosen) return fail(driver_error::NotFound{});
  const auto [product_id, model] = *chosen;

  hidapi_wrapper::HidDevice imu;
  std::shared_ptr<McuLink> link;
  if (is_xbx(model)) {
    link = start_mcu_link(open_mcu_endpoint(*backend, model), model, clock);
    auto opened = open_nreal_endpoint(*backend, model, XrealAirEndpoint::Imu);
    if (!opened) return fail(opened.error());
    imu = std::move(*opened);
  } else {
    auto opened = open_nreal_endpoint(*backend, model, XrealAirEndpoint::Imu);
    if (!opened) return fail(opened.error());
    imu = std::move(*opened);
    link = start_mcu_link(open_mcu_endpoint(*backend, model), model, clock);
  }

  ImuCalibration calibration;
  bring_up_imu(*imu, model, calibration);
  auto driver = std::make_unique<XrealAirDriver>(backend, std::move(imu), std::move(calibration),
                                                 link, product_id, model);
  auto log = xreal_air::log();
  if (driver->has_mcu()) {
    if (auto serial = driver->read_serial(); !serial) {
      log->warn("XrealAir: failed to read serial number: {}", serial.error().display());
    }
    driver->start_host_time();
  } else {
    log->warn(
        "XrealAir: MCU interface not found for {}; continuing IMU-only (serial number and "
        "display-mode settings won't be available)",
        glasses_drivers::model_name(model));
  }
  return driver;
}

}  // namespace glasses_drivers::xreal_air

namespace glasses_drivers {

DriverResult<GlassesDevicePtr> open_xreal_air() {
  auto driver = xreal_air::open_xreal_air_driver();
  if (!driver) return tl::unexpected(driver.error());
  return GlassesDevicePtr(std::move(*driver));
}

}  // namespace glasses_drivers
