#include "glasses/glasses_drivers/viture/viture_custom.h"

#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/viture/log.h"
#include "shared/ar_driver_utils/usb_ids.h"
#include "shared/common_kox/console.h"

namespace glasses_drivers::viture {
namespace {

using hidapi_wrapper::DeviceInfo;
using hidapi_wrapper::HidBackend;
using hidapi_wrapper::HidDevice;
using std::chrono::milliseconds;

constexpr std::int32_t kCommandInterface = 1;
constexpr std::int32_t kImuInterface = 0;
constexpr std::int32_t kReadTimeoutMs = 250;
constexpr std::int32_t kGen1AnswerMs = 250;
constexpr std::int32_t kGen2AnswerMs = 100;
constexpr std::int32_t kSerialAnswerMs = 150;
constexpr int kGen2Reads = 3;
constexpr milliseconds kFailurePause{2};
constexpr milliseconds kStartPause{100};
constexpr std::array<std::uint8_t, 1> kOne = {0x01};

DriverError packet_timeout() { return driver_error::PacketTimeout{}; }

bool is_pro2(const DeviceInfo& info) {
  if (info.vendor_id != kVitureVendorId) return false;
  auto model = ar_driver_utils::viture_model_from_product_id(info.product_id);
  return info.product_id == 0x1301 || (model && *model == VitureModel::Pro2);
}

// Two interfaces belong to one pair of glasses when the product and, where both report one,
// the serial agree: interface 1 of one pair must never be driven with interface 0 of another.
bool same_glasses(const DeviceInfo& a, const DeviceInfo& b) {
  return a.product_id == b.product_id &&
         (!a.serial_number || !b.serial_number || *a.serial_number == *b.serial_number);
}

HidDevice open_logged(HidBackend& backend, const DeviceInfo& info) {
  auto opened = hidapi_wrapper::open_device(backend, info).wait();
  if (opened) return std::move(*opened);
  custom_log()->debug("Viture interface {} of product 0x{:04X} did not open: {}",
                      info.interface_number, info.product_id, opened.error().display());
  return nullptr;
}

struct Gen1Pair {
  HidDevice command;
  HidDevice imu;
};

std::optional<Gen1Pair> open_gen1_pair(HidBackend& backend, std::uint16_t product_id) {
  const auto records = backend.enumerate().wait();
  const auto of_product = [&](const DeviceInfo& r, std::int32_t number) {
    return r.vendor_id == kVitureVendorId && r.product_id == product_id &&
           r.interface_number == number;
  };
  for (const auto& command_info : records) {
    if (!of_product(command_info, kCommandInterface)) continue;
    HidDevice command = open_logged(backend, command_info);
    if (!command) continue;
    for (const auto& imu_info : records) {
      if (!of_product(imu_info, kImuInterface) || !same_glasses(command_info, imu_info)) continue;
      if (HidDevice imu = open_logged(backend, imu_info)) {
        return Gen1Pair{std::move(command), std::move(imu)};
      }
    }
  }
  return std::nullopt;
}

// The first interface that `take` accepts and that opens, started as Gen2.
DriverResult<ChosenDriver> open_gen2_where(const std::function<bool(const DeviceInfo&)>& take) {
  auto backend = hidapi_wrapper::hid_api().wait();
  if (!backend) return tl::unexpected(backend.error());
  for (const auto& info : (*backend)->enumerate().wait()) {
    if (!take(info)) continue;
    HidDevice device = open_logged(**backend, info);
    if (!device) continue;
    auto driver = open_gen2(*backend, std::move(device));
    if (!driver) return tl::unexpected(driver.error());
    return ChosenDriver{std::move(*driver), info.product_id, VitureModel::Pro2};
  }
  return tl::unexpected(DriverError(driver_error::NotFound{}));
}

}  // namespace

VitureCustomDriver::VitureCustomDriver(std::shared_ptr<HidBackend> backend, HidDevice command,
                                       HidDevice imu)
    : backend_(std::move(backend)),
      form_(Form::Gen1),
      command_(std::move(command)),
      imu_(std::move(imu)),
      crc_table_(crc16_xmodem_table()) {}

VitureCustomDriver::VitureCustomDriver(std::shared_ptr<HidBackend> backend, HidDevice device,
                                       std::optional<std::string> serial)
    : backend_(std::move(backend)),
      form_(Form::Gen2),
      device_(std::move(device)),
      serial_(std::move(serial)) {}

VitureCustomDriver::~VitureCustomDriver() {
  common_kox::print_line("Dropping Viture");
  (void)set_imu(false);
  command_.reset();
  imu_.reset();
  device_.reset();
}

DriverResult<void> VitureCustomDriver::write_command(std::uint16_t command,
                                                     std::span<const std::uint8_t> payload) {
  const auto report = form_ == Form::Gen1 ? build_gen1_packet(crc_table_, command, payload)
                                          : gen2_report(command, payload);
  auto written = command_device().write(report).wait();
  if (!written) return tl::unexpected(DriverError::hid(written.error()));
  return {};
}

void VitureCustomDriver::drop_answer(std::int32_t timeout_ms) {
  std::array<std::uint8_t, kPacketSize> answer{};
  (void)command_device().read_timeout(answer, timeout_ms).wait();
}

DriverResult<void> VitureCustomDriver::set_imu(bool enabled) {
  const bool gen1 = form_ == Form::Gen1;
  custom_log()->debug("{}{}",
                      gen1 ? "Setting IMU to: " : "Setting Gen2 IMU to: ", enabled ? "ON" : "OFF");
  const std::vector<std::uint8_t> payload =
      gen1 ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(enabled ? 1 : 0)}
           : std::vector<std::uint8_t>{static_cast<std::uint8_t>(enabled ? 1 : 0),
                                       static_cast<std::uint8_t>(enabled ? 2 : 0)};
  if (auto w = write_command(gen1 ? kGen1ImuCommand : kGen2ImuCommand, payload); !w) return w;
  std::array<std::uint8_t, kPacketSize> answer{};
  auto read = command_device().read_timeout(answer, gen1 ? kGen1AnswerMs : kGen2AnswerMs).wait();
  if (!read) return tl::unexpected(DriverError::hid(read.error()));
  return {};
}

HidFuture<DriverResult<GlassesEvent>> VitureCustomDriver::read_event() {
  return deferred([this]() -> DriverResult<GlassesEvent> {
    if (drivers_shutting_down()) return tl::unexpected(packet_timeout());
    auto event = form_ == Form::Gen1 ? next_gen1() : next_gen2();
    if (!event && event.error().is<driver_error::PacketTimeout>()) clock().sleep_for(kFailurePause);
    return event;
  });
}

DriverResult<GlassesEvent> VitureCustomDriver::next_gen1() {
  std::array<std::uint8_t, kPacketSize> buffer{};
  auto got = read_in_slices(*imu_, buffer, kReadTimeoutMs);
  if (!got) return tl::unexpected(DriverError::hid(got.error()));
  if (*got == 0) {
    common_kox::print_line("IMU data length invalid: 0");
    return tl::unexpected(packet_timeout());
  }
  auto packet = parse_gen1_packet(std::span(buffer).first(*got));
  auto orientation = packet ? decode_gen1_imu(packet->payload) : std::nullopt;
  if (!orientation) {
    common_kox::print_line("Failed to parse IMU packet");
    return tl::unexpected(packet_timeout());
  }
  return GlassesEvent(*orientation);
}

DriverResult<GlassesEvent> VitureCustomDriver::next_gen2() {
  std::array<std::uint8_t, kPacketSize> buffer{};
  for (int attempt = 0; attempt < kGen2Reads; ++attempt) {
    buffer.fill(0);
    auto got = read_in_slices(*device_, buffer, kReadTimeoutMs);
    if (!got) return tl::unexpected(DriverError::hid(got.error()));
    auto packet = parse_gen2_packet(std::span(buffer).first(*got));
    if (!packet) return tl::unexpected(packet_timeout());
    if (packet->command != kGen2ImuReport || packet->payload.size() < 24) continue;
    auto orientation = decode_gen2_imu(*packet);
    if (!orientation) return tl::unexpected(packet_timeout());
    return GlassesEvent(*orientation);
  }
  return tl::unexpected(packet_timeout());
}

HidFuture<DriverResult<void>> VitureCustomDriver::apply_setting(
    const ar_driver_utils::GlassSetting&) {
  return ready_error<void>(driver_error::NotImplemented{});
}

HidFuture<DriverResult<ar_driver_utils::GlassSetting>> VitureCustomDriver::read_setting(
    ar_driver_utils::GlassSettingKind) {
  return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotImplemented{});
}

DriverResult<std::unique_ptr<VitureCustomDriver>> open_gen2(std::shared_ptr<HidBackend> backend,
                                                            HidDevice device) {
  std::optional<std::string> serial;
  const auto query = gen2_report(kGen2SerialCommand);
  if (device->write(query).wait()) {
    std::array<std::uint8_t, kPacketSize> answer{};
    auto got = device->read_timeout(answer, kSerialAnswerMs).wait();
    if (got) serial = decode_gen2_serial(std::span(answer).first(*got));
  }
  auto driver = std::make_unique<VitureCustomDriver>(std::move(backend), std::move(device),
                                                     std::move(serial));
  custom_log()->debug("Setting Gen2 IMU to: ON");
  const std::array<std::uint8_t, 2> on = {0x01, 0x02};
  // A failed write releases the driver, which tries the IMU-off command first.
  if (auto w = driver->write_command(kGen2ImuCommand, on); !w) return tl::unexpected(w.error());
  driver->drop_answer(kGen2AnswerMs);
  return driver;
}

DriverResult<ChosenDriver> open_custom_driver(VitureModel model, std::uint16_t product_id) {
  if (model == VitureModel::Pro2) {
    return open_gen2_where([product_id](const DeviceInfo& info) {
      return info.vendor_id == kVitureVendorId && info.product_id == product_id;
    });
  }
  auto backend = hidapi_wrapper::hid_api().wait();
  if (!backend) return tl::unexpected(backend.error());
  auto pair = open_gen1_pair(**backend, product_id);
  if (!pair) return open_gen2_where(is_pro2);

  auto driver = std::make_unique<VitureCustomDriver>(*backend, std::move(pair->command),
                                                     std::move(pair->imu));
  custom_log()->debug("Setting IMU to: ON");
  if (auto w = driver->write_command(kGen1ImuCommand, kOne); !w) return tl::unexpected(w.error());
  driver->drop_answer(kGen1AnswerMs);
  if (auto w = driver->write_command(kGen1StartCommand, kOne); !w) {
    return tl::unexpected(w.error());
  }
  driver->clock().sleep_for(kStartPause);
  driver->drop_answer(kGen1AnswerMs);
  return ChosenDriver{std::move(driver), product_id, model};
}

}  // namespace glasses_drivers::viture
