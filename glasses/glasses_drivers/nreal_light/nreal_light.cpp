#include "glasses/glasses_drivers/nreal_light/nreal_light.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "glasses/glasses_drivers/driver_openings.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/model_catalogue.h"
#include "glasses/glasses_drivers/utf8_text.h"
#include "glasses/glasses_drivers/xreal_air/mcu_packet.h"
#include "shared/common_kox/logging/logging.h"

namespace glasses_drivers::nreal_light {
namespace {

using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
namespace setting = ar_driver_utils::glass_setting;

constexpr std::string_view kLog = "glasses_drivers::nreal_light";
constexpr std::size_t kMaxData = 45;
constexpr int kMaxReads = 64;
constexpr int kTimeoutMs = 250;
constexpr auto kKeepAlivePeriod = std::chrono::milliseconds(250);
// The calibration text is some kilobytes; a device that keeps sending chunks is broken.
constexpr int kMaxCalibrationChunks = 2048;
constexpr std::size_t kOv580Report = 128;

template <class T>
tl::unexpected<DriverError> fail(DriverError e) {
  return tl::unexpected(std::move(e));
}
DriverError other(const char* text) { return driver_error::Other{text}; }

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::optional<std::uint16_t> parse_hex16(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<Vec3> vec3_of(const nlohmann::json& device, const char* key) {
  auto it = device.find(key);
  if (it == device.end() || !it->is_array() || it->size() < 3) return std::nullopt;
  Vec3 out{};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(*it)[i].is_number()) return std::nullopt;
    out[i] = static_cast<float>((*it)[i].get<double>());
  }
  return out;
}

std::optional<char> mode_char(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Normal:
      return '1';
    case DisplayMode::HalfSBS:
      return '2';
    case DisplayMode::Stereo:
      return '3';
    // '4' reads back as NormalHighRefreshRate: the glasses' own value, kept as it is.
    case DisplayMode::StereoHighRefreshRate:
      return '4';
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<McuFrame> encode_nreal_packet(const NrealMcuPacket& packet) {
  if (packet.data.size() > kMaxData) return std::nullopt;
  McuFrame frame{};
  std::size_t n = 0;
  auto put = [&](std::uint8_t b) { frame[n++] = b; };
  put(0x02), put(':'), put(packet.category), put(':'), put(packet.cmd_id), put(':');
  for (char c : packet.data) put(static_cast<std::uint8_t>(c));
  put(':'), put('0'), put(':');
  const auto crc = fmt::format("{:>8x}", xreal_air::mcu_crc32({frame.data(), n}));
  for (char c : crc) put(static_cast<std::uint8_t>(c));
  put(':'), put(0x03);
  return frame;
}

std::optional<NrealMcuPacket> decode_nreal_packet(std::span<const std::uint8_t> report) {
  if (report.empty() || report[0] != 0x02) return std::nullopt;
  const auto end = std::find(report.begin() + 1, report.end(), 0x03);
  if (end == report.end() || end == report.begin() + 1) return std::nullopt;
  const std::string body(report.begin() + 1, end);
  std::vector<std::string_view> fields;
  std::string_view rest(body);
  for (;;) {
    const auto colon = rest.find(':');
    fields.push_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  // cmd_id must be followed by a ':', so a fourth field exists.
  if (fields.size() < 4 || fields[1].empty() || fields[2].empty()) return std::nullopt;
  return NrealMcuPacket{static_cast<std::uint8_t>(fields[1][0]),
                        static_cast<std::uint8_t>(fields[2][0]), std::string(fields[3])};
}

DriverResult<std::optional<nlohmann::json>> extract_calibration(const std::string& text) {
  std::optional<nlohmann::json> found;
  std::size_t p = 40;
  while (text.size() >= 4 && p < text.size() - 4) {
    if (text.compare(p, 3, "\n\n{") != 0) {
      ++p;
      continue;
    }
    const std::string block = text.substr(p + 2);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    if (!valid_utf8({bytes, block.size()})) {
      return fail<std::optional<nlohmann::json>>(
          other("Invalid glasses config format (no start token)"));
    }
    const auto stop = block.find("\n\n");
    if (stop == std::string::npos) {
      return fail<std::optional<nlohmann::json>>(
          other("Invalid glasses config format (no end token)"));
    }
    auto parsed = nlohmann::json::parse(block.substr(0, stop), nullptr, false);
    if (parsed.is_discarded()) {
      return fail<std::optional<nlohmann::json>>(
          other("Invalid glasses config format (JSON parse error)"));
    }
    found = std::move(parsed);
    p += 2 + stop;
  }
  return found;
}

NrealLightDriver::NrealLightDriver(std::shared_ptr<hidapi_wrapper::HidBackend> backend,
                                   hidapi_wrapper::HidDevice mcu, hidapi_wrapper::HidDevice ov580)
    : backend_(std::move(backend)),
      ov580_(std::move(ov580)),
      mcu_(std::move(mcu)),
      last_keepalive_(backend_->clock().steady_now()) {}

DriverResult<std::optional<NrealMcuPacket>> NrealLightDriver::read_packet(std::int32_t timeout_ms) {
  McuFrame buffer{};
  auto got = mcu_->read_timeout(buffer, timeout_ms).wait();
  if (!got) return fail<std::optional<NrealMcuPacket>>(DriverError::hid(got.error()));
  if (*got == 0) return std::optional<NrealMcuPacket>();
  auto packet = decode_nreal_packet(buffer);
  if (!packet) return fail<std::optional<NrealMcuPacket>>(other("Malformed packet received"));
  return packet;
}

DriverResult<NrealMcuPacket> NrealLightDriver::run_command(const NrealMcuPacket& request) {
  const auto frame = encode_nreal_packet(request);
  if (!frame) return fail<NrealMcuPacket>(other("Packet serialization failed"));
  if (auto w = mcu_->write(*frame).wait(); !w)
    return fail<NrealMcuPacket>(DriverError::hid(w.error()));
  for (int i = 0; i < kMaxReads; ++i) {
    auto packet = read_packet(kTimeoutMs);
    if (!packet) return fail<NrealMcuPacket>(packet.error());
    if (!*packet) return fail<NrealMcuPacket>(driver_error::PacketTimeout{});
    if ((*packet)->category == request.category + 1 && (*packet)->cmd_id == request.cmd_id) {
      return std::move(**packet);
    }
    pending_.push_back(std::move(**packet));
  }
  return fail<NrealMcuPacket>(other("Received too many unrelated packets"));
}

DriverResult<std::array<std::uint8_t, 128>> NrealLightDriver::send_ov580_command(
    std::uint8_t command, std::uint8_t parameter) {
  using Result = std::array<std::uint8_t, 128>;
  const std::array<std::uint8_t, 7> report{0x02, command, parameter, 0, 0, 0, 0};
  if (auto w = ov580_->write(report).wait(); !w) return fail<Result>(DriverError::hid(w.error()));
  Result buffer{};
  for (int i = 0; i < kMaxReads; ++i) {
    buffer.fill(0);
    auto got = ov580_->read_timeout(buffer, kTimeoutMs).wait();
    if (!got) return fail<Result>(DriverError::hid(got.error()));
    if (*got == 0) return fail<Result>(driver_error::PacketTimeout{});
    if (buffer[0] == 0x02) return buffer;
  }
  return fail<Result>(other("Couldn't get acknowledgement to command"));
}

DriverResult<std::string> NrealLightDriver::read_calibration_text() {
  std::string text;
  for (int i = 0; i < kMaxCalibrationChunks; ++i) {
    auto answer = send_ov580_command(0x15, 0);
    if (!answer) return fail<std::string>(answer.error());
    if ((*answer)[1] != 0x01) return text;
    const std::size_t length = (*answer)[2];
    if (3 + length > kOv580Report) {
      return fail<std::string>(other("Invalid glasses config format (chunk past the report)"));
    }
    text.append(answer->begin() + 3, answer->begin() + 3 + length);
  }
  return fail<std::string>(other("Invalid glasses config format (calibration never ends)"));
}

DriverResult<void> NrealLightDriver::start() {
  auto log = common_kox::logging::logger(kLog);
  if (auto r = send_ov580_command(0x19, 0); !r) return fail<void>(r.error());
  if (auto r = send_ov580_command(0x14, 0); !r) return fail<void>(r.error());
  auto text = read_calibration_text();
  if (!text) return fail<void>(text.error());
  auto document = extract_calibration(*text);
  if (!document) return fail<void>(document.error());
  if (*document) config_ = std::move(**document);

  std::optional<Vec3> accel, gyro;
  if (config_.is_object() && config_.contains("IMU") && config_["IMU"].is_object() &&
      config_["IMU"].contains("device_1") && config_["IMU"]["device_1"].is_object()) {
    const auto& device = config_["IMU"]["device_1"];
    accel = vec3_of(device, "accel_bias");
    gyro = vec3_of(device, "gyro_bias");
  }
  if (accel && gyro) {
    accel_bias_ = *accel;
    gyro_bias_ = *gyro;
  } else {
    log->warn("NrealLight: no IMU calibration in the glasses' configuration, using zero biases");
  }

  if (auto r = send_ov580_command(0x19, 1); !r) return fail<void>(r.error());
  const NrealMcuPacket startup[] = {{0x40, '3', "1"}, {'1', 'L', "1"}, {'1', 'N', "1"}};
  for (const auto& packet : startup) {
    if (auto r = run_command(packet); !r) return fail<void>(r.error());
  }
  return {};
}

DriverResult<GlassesEvent> NrealLightDriver::next_event() {
  auto& clock = backend_->clock();
  const auto now = clock.steady_now();
  if (now - last_keepalive_ > kKeepAlivePeriod) {
    const auto frame = encode_nreal_packet({0x40, 'K', "x"});
    if (!frame) return fail<GlassesEvent>(other("Packet serialization failed"));
    if (auto w = mcu_->write(*frame).wait(); !w)
      return fail<GlassesEvent>(DriverError::hid(w.error()));
    last_keepalive_ = now;
  }

  std::optional<NrealMcuPacket> packet;
  if (!pending_.empty()) {
    packet = std::move(pending_.front());
    pending_.pop_front();
  } else {
    auto read = read_packet(0);
    if (!read) return fail<GlassesEvent>(read.error());
    packet = std::move(*read);
  }
  if (packet && packet->category == '5') {
    const auto& data = packet->data;
    switch (packet->cmd_id) {
      case 'K':
        if (data == "UP") return GlassesEvent(glasses_event::KeyPress{0});
        if (data == "DN") return GlassesEvent(glasses_event::KeyPress{1});
        break;
      case 'L': {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        if (!valid_utf8({bytes, data.size()})) {
          return fail<GlassesEvent>(other("Invalid utf-8 in ambient light msg"));
        }
        auto value = parse_hex16(data);
        if (!value) return fail<GlassesEvent>(other("Invalid number in ambient light msg"));
        return GlassesEvent(glasses_event::AmbientLight{*value});
      }
      case 'P':
        if (data == "near") return GlassesEvent(glasses_event::ProximityNear{});
        if (data == "away") return GlassesEvent(glasses_event::ProximityFar{});
        break;
      case 'S':
        return GlassesEvent(glasses_event::VSync{});
      default:
        break;
    }
  }

  std::array<std::uint8_t, kOv580Report> buffer{};
  for (int i = 0; i < kMaxReads && !drivers_shutting_down(); ++i) {
    buffer.fill(0);
    auto got = read_in_slices(*ov580_, buffer, kTimeoutMs);
    if (!got) return fail<GlassesEvent>(DriverError::hid(got.error()));
    if (*got == 0) break;
    if (buffer[0] != 0x01) continue;
    const std::span<const std::uint8_t> r(buffer);
    const auto gm = static_cast<float>(u32(r, 52)), gd = static_cast<float>(u32(r, 56));
    const auto am = static_cast<float>(u32(r, 80)), ad = static_cast<float>(u32(r, 84));
    // A zero divisor would put infinities into the orientation filter: no sample.
    if (u32(r, 56) == 0 || u32(r, 84) == 0) continue;
    auto scaled = [&](std::size_t at, float m, float d, float factor) {
      return static_cast<float>(static_cast<std::int32_t>(u32(r, at))) * m / d * factor;
    };
    constexpr float kDeg = 0.017453292f, kG = 9.81f;
    const auto& bg = gyro_bias_;
    const auto& ba = accel_bias_;
    glasses_event::AccGyro sample;
    sample.gyroscope = {scaled(60, gm, gd, kDeg) - bg[0], -(scaled(64, gm, gd, kDeg) - bg[1]),
                        -(scaled(68, gm, gd, kDeg) - bg[2])};
    sample.accelerometer = {scaled(88, am, ad, kG) - ba[0], -(scaled(92, am, ad, kG) - ba[1]),
                            -(scaled(96, am, ad, kG) - ba[2])};
    std::uint64_t t = 0;
    for (int k = 7; k >= 0; --k) t = (t << 8) | r[44 + k];
    sample.timestamp = t / 1000;
    return GlassesEvent(sample);
  }
  return fail<GlassesEvent>(driver_error::PacketTimeout{});
}

HidFuture<DriverResult<GlassesEvent>> NrealLightDriver::read_event() {
  return deferred([this] { return next_event(); });
}

HidFuture<DriverResult<std::string>> NrealLightDriver::serial_number() {
  return deferred([this]() -> DriverResult<std::string> {
    auto answer = run_command({'3', 'C', "x"});
    if (!answer) return fail<std::string>(answer.error());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(answer->data.data());
    if (!valid_utf8({bytes, answer->data.size()})) {
      return fail<std::string>(other("Serial number was not utf-8"));
    }
    return answer->data;
  });
}

std::string_view NrealLightDriver::model_name() const { return kNrealLightName; }

std::vector<GlassSettingKind> NrealLightDriver::supported_settings() const {
  return {GlassSettingKind::DisplayMode};
}

HidFuture<DriverResult<GlassSetting>> NrealLightDriver::read_setting(GlassSettingKind kind) {
  return deferred([this, kind]() -> DriverResult<GlassSetting> {
    if (kind != GlassSettingKind::DisplayMode)
      return fail<GlassSetting>(driver_error::NotImplemented{});
    auto answer = run_command({'3', '3', "x"});
    if (!answer) return fail<GlassSetting>(answer.error());
    const std::string& d = answer->data;
    if (d.empty()) return fail<GlassSetting>(other("Unknown display mode"));
    switch (d[0]) {
      case '1':
        return GlassSetting(setting::DisplayMode{DisplayMode::Normal});
      case '2':
        return GlassSetting(setting::DisplayMode{DisplayMode::HalfSBS});
      case '3':
        return GlassSetting(setting::DisplayMode{DisplayMode::Stereo});
      case '4':
        return GlassSetting(setting::DisplayMode{DisplayMode::NormalHighRefreshRate});
      default:
        return fail<GlassSetting>(other("Unknown display mode"));
    }
  });
}

HidFuture<DriverResult<void>> NrealLightDriver::apply_setting(const GlassSetting& wanted) {
  return deferred([this, wanted]() -> DriverResult<void> {
    const auto* mode = std::get_if<setting::DisplayMode>(&wanted);
    if (mode == nullptr) return fail<void>(driver_error::NotImplemented{});
    const auto c = mode_char(mode->mode);
    if (!c) return fail<void>(other("Display mode not supported"));
    auto answer = run_command({'1', '3', std::string(1, *c)});
    if (!answer) return fail<void>(answer.error());
    if (answer->data.empty() || answer->data[0] != *c) {
      return fail<void>(other("Display mode setting unsuccessful"));
    }
    return {};
  });
}

DriverResult<std::unique_ptr<NrealLightDriver>> open_nreal_light_driver() {
  using Result = std::unique_ptr<NrealLightDriver>;
  auto backend = hidapi_wrapper::hid_api().wait();
  if (!backend) return fail<Result>(backend.error());
  auto mcu = hidapi_wrapper::open_by_ids(**backend, 0x0486, 0x573C).wait();
  if (!mcu) return fail<Result>(DriverError::hid(mcu.error()));
  auto ov580 = hidapi_wrapper::open_by_ids(**backend, 0x05A9, 0x0680).wait();
  if (!ov580) return fail<Result>(DriverError::hid(ov580.error()));
  auto driver = std::make_unique<NrealLightDriver>(*backend, std::move(*mcu), std::move(*ov580));
  if (auto started = driver->start(); !started) return fail<Result>(started.error());
  return driver;
}

}  // namespace glasses_drivers::nreal_light

namespace glasses_drivers {

DriverResult<GlassesDevicePtr> open_nreal_light() {
  auto driver = nreal_light::open_nreal_light_driver();
  if (!driver) return tl::unexpected(driver.error());
  return GlassesDevicePtr(std::move(*driver));
}

}  // namespace glasses_drivers
