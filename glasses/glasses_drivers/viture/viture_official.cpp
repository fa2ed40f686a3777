#include "glasses/glasses_drivers/viture/viture_official.h"

#include <array>
#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/utf8_text.h"
#include "glasses/glasses_drivers/viture/log.h"
#include "shared/common_kox/channel.h"
#include "shared/common_kox/console.h"

namespace glasses_drivers::viture {
namespace {

using ar_driver_utils::GlassesConfig;
using std::chrono::milliseconds;
namespace sig = sdk_sig;

constexpr std::size_t kChannelCapacity = 128;
constexpr milliseconds kReadWait{500};
constexpr milliseconds kSkipDestroyPause{200};

// The process's channels from the SDK's callback threads to the drivers. Never destroyed: the
// SDK may call back until the process ends.
struct SdkChannels {
  SdkChannels() {
    std::tie(events_tx, events_rx) =
        common_kox::make_channel<DriverResult<GlassesEvent>>(kChannelCapacity);
    std::tie(camera_tx, camera_rx) = common_kox::make_channel<CameraFrame>(kChannelCapacity);
  }
  common_kox::Sender<DriverResult<GlassesEvent>> events_tx;
  common_kox::Receiver<DriverResult<GlassesEvent>> events_rx;
  common_kox::Sender<CameraFrame> camera_tx;
  common_kox::Receiver<CameraFrame> camera_rx;
};

SdkChannels& channels() {
  static SdkChannels* shared = new SdkChannels();
  return *shared;
}

// What an earlier pair of glasses left behind belongs to no one now.
void drain_channels() {
  while (channels().events_rx.try_receive()) {
  }
  while (channels().camera_rx.try_receive()) {
  }
}

std::uint64_t wall_micros() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

void push_acc_gyro(Vec3 accelerometer, Vec3 gyroscope, Vec3 magnetometer) {
  glasses_event::AccGyro sample;
  sample.accelerometer = accelerometer;
  sample.gyroscope = gyroscope;
  if (magnetometer[0] != 0.0f || magnetometer[1] != 0.0f || magnetometer[2] != 0.0f) {
    sample.magnetometer = magnetometer;
  }
  sample.timestamp = wall_micros();
  send_sdk_event(GlassesEvent(sample));
}

// Raw IMU: gyroscope, accelerometer, magnetometer. The gyroscope axes differ by model.
void on_imu_raw_pro2(const float* d) {
  if (d) push_acc_gyro({d[3], d[4], d[5]}, {d[0], d[1], d[2]}, {d[6], d[7], d[8]});
}
void on_imu_raw_beast(const float* d) {
  if (d) push_acc_gyro({d[3], d[4], d[5]}, {-d[0], -d[2], -d[1]}, {d[6], d[7], d[8]});
}
void on_imu_raw_other(const float* d) {
  if (d) push_acc_gyro({d[3], d[4], d[5]}, {d[1], -d[0], d[2]}, {d[6], d[7], d[8]});
}

// The pose record's quaternion sits at bytes 12 to 28.
void on_imu_pose_gen2(const float* d) {
  if (d) send_sdk_event(GlassesEvent(glasses_event::Quat{d[3], d[4], d[5], d[6], std::nullopt}));
}
void on_imu_pose_gen1(const float* d) {
  if (d) send_sdk_event(GlassesEvent(glasses_event::Quat{d[3], -d[5], d[6], -d[4], std::nullopt}));
}

void on_carina_imu(const float* d) {
  if (!d) return;
  glasses_event::AccGyro sample;
  sample.accelerometer = {d[0], d[1], d[2]};
  sample.gyroscope = {d[3], d[4], d[5]};
  sample.timestamp = wall_micros();
  send_sdk_event(GlassesEvent(sample));
}

std::vector<std::uint8_t> grey_to_rgb(const std::uint8_t* grey, std::size_t pixels) {
  std::vector<std::uint8_t> rgb;
  if (!grey) return rgb;
  rgb.reserve(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) rgb.insert(rgb.end(), 3, grey[i]);
  return rgb;
}

// The largest camera image taken: a size beyond it is a broken report, not a picture.
constexpr std::int32_t kMaxCameraSide = 4096;

void on_camera_frame(const std::uint8_t* left, const std::uint8_t* right, void*, void*,
                     double capture_time, std::int32_t width, std::int32_t height) {
  if (!left || width <= 0 || height <= 0 || width > kMaxCameraSide || height > kMaxCameraSide) {
    return;
  }
  // Nothing may unwind into the SDK's C code: a frame that cannot be held is dropped.
  try {
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    CameraFrame frame{grey_to_rgb(left, pixels), grey_to_rgb(right, pixels), capture_time,
                      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    // Never hold the SDK's thread: a full channel drops the frame.
    if (auto sent = channels().camera_tx.try_send(std::move(frame)); !sent) {
      if (sent.error().kind != common_kox::SendFailure::Full) {
        official_log()->error("Error sending camera data: {}", "channel closed");
      }
    }
  } catch (const std::exception&) {
  }
}

std::string_view printed_type(std::uint32_t type) {
  switch (type) {
    case 0:
      return "Gen1 (One/Lite/Pro/Luma/Luma Pro)";
    case 1:
      return "Gen2 (Beast)";
    case 2:
      return "Carina (Luma Ultra)";
    default:
      return "Unknown";
  }
}

std::string_view imu_open_name(std::int32_t status) {
  switch (status) {
    case -1:
      return "param error";
    case -2:
      return "USB execution error";
    case -3:
      return "device type not supported";
    case -4:
      return "other error";
    default:
      return "unknown";
  }
}

std::string text_or_unknown(const char* text, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && text[length] != '\0') ++length;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  return valid_utf8(std::span(bytes, length)) ? std::string(text, length) : std::string("unknown");
}

DriverError creation_error(std::string text) { return driver_error::OtherString{std::move(text)}; }

std::int32_t choose_imu_frequency(const VitureSdkLibrary& sdk, std::uint16_t product_id,
                                  std::uint8_t mode) {
  for (std::int32_t code : {4, 3, 2, 1}) {
    auto supported =
        sdk.call<sig::Frequency>(SdkFn::xr_device_provider_is_product_support_imu_frequency,
                                 std::int32_t{product_id}, mode, code);
    if (supported && *supported == 1) {
      official_log()->info("Supported IMU frequency {}", code);
      return code;
    }
  }
  official_log()->info("No imu frequency matched, using default");
  return 3;
}

// A start-up call whose entry is missing fails the creation with its name.
template <class F, class... Args>
DriverResult<std::invoke_result_t<F*, Args...>> required(const VitureSdkLibrary& sdk, SdkFn fn,
                                                         Args... args) {
  auto result = sdk.call<F>(fn, args...);
  if (!result) {
    return tl::unexpected(
        creation_error(fmt::format("{}: {}", VitureSdkLibrary::name(fn), kMissingFunction)));
  }
  return *result;
}

}  // namespace

void send_sdk_event(DriverResult<GlassesEvent> item) {
  // The SDK's callback thread is never held: a driver that stopped reading loses samples, and
  // a sample that cannot be queued (no memory) is lost rather than unwinding into the SDK.
  try {
    if (auto sent = channels().events_tx.try_send(std::move(item)); !sent) {
      if (sent.error().kind != common_kox::SendFailure::Full) {
        official_log()->error("Error sending event: {}", "channel closed");
      }
    }
  } catch (const std::exception&) {
  }
}

void send_sdk_event_waiting(DriverResult<GlassesEvent> item, std::chrono::milliseconds limit) {
  if (auto sent = channels().events_tx.send(std::move(item), limit); !sent) {
    official_log()->error(
        "Error sending event: {}",
        sent.error().kind == common_kox::SendFailure::TimedOut ? "channel full" : "channel closed");
  }
}

DriverError sdk_error(std::int32_t status) {
  std::string_view name;
  switch (status) {
    case -1:
      name = "invalid parameter";
      break;
    case -2:
      name = "USB unavailable";
      break;
    case -3:
      name = "USB execution error";
      break;
    case -4:
      name = "not supported";
      break;
    case -5:
      name = "no data";
      break;
    case -6:
      name = "data parse error";
      break;
    case -7:
      name = "device rejected";
      break;
    case -8:
      name = "calibration init error";
      break;
    case -9:
      name = "serial fetch error";
      break;
    case -10:
      name = "invalid state";
      break;
    case -99:
      name = "unknown error";
      break;
    default:
      name = "unknown Viture SDK error";
      break;
  }
  return driver_error::OtherString{fmt::format("{} ({})", name, status)};
}

bool teardown_provider(const VitureSdkLibrary& sdk, void* provider,
                       VitureOfficialDriver::Status& status, std::optional<StatThread>& stat,
                       bool destroy, std::chrono::milliseconds stat_wait) {
  if (!provider) return true;
  bool quiet = true;
  if (stat) {
    if (stat->done.wait_for(stat_wait) == std::future_status::ready) {
      stat->thread.join();
    } else {
      const auto wait = stat_wait.count() % 1000 == 0 ? fmt::format("{}s", stat_wait.count() / 1000)
                                                      : fmt::format("{}ms", stat_wait.count());
      official_log()->warn("Timed out after {} waiting for background thread; continuing teardown",
                           wait);
      stat->thread.detach();  // it runs inside the library, which therefore stays loaded
      quiet = false;
    }
    stat.reset();
  }
  if (status.imu_opened) {
    (void)sdk.call<sig::CloseImu>(SdkFn::xr_device_provider_close_imu, provider,
                                  status.imu_pose_mode);
    status.imu_opened = false;
  }
  if (status.started) {
    (void)sdk.call<sig::Handle>(SdkFn::xr_device_provider_stop, provider);
    status.started = false;
  }
  if (status.initialized) {
    (void)sdk.call<sig::Handle>(SdkFn::xr_device_provider_shutdown, provider);
    status.initialized = false;
  }
  if (destroy && !quiet) {
    // Destroying would free the handle under the bind that still uses it.
    official_log()->warn(
        "Leaving the Viture provider undestroyed: the statistics thread still uses it");
    return false;
  }
  if (destroy) {
    (void)sdk.call<sig::Handle>(SdkFn::xr_device_provider_destroy, provider);
    return true;
  }
  official_log()->debug(
      "Skipping xr_device_provider_destroy on Carina app exit; libcarina_vio finalizes at process "
      "exit");
  std::this_thread::sleep_for(kSkipDestroyPause);
  return false;
}

VitureOfficialDriver::VitureOfficialDriver(VitureSdkLibrary sdk, void* provider, Status status,
                                           std::optional<StatThread> stat, std::uint16_t product_id,
                                           std::uint32_t device_type, bool pose_polling,
                                           bool six_dof, std::optional<VitureModel> model,
                                           std::optional<std::string> serial,
                                           std::chrono::milliseconds stat_wait)
    : sdk_(std::move(sdk)),
      provider_(provider),
      status_(status),
      stat_(std::move(stat)),
      product_id_(product_id),
      device_type_(device_type),
      pose_polling_(pose_polling),
      six_dof_(six_dof),
      model_(model),
      serial_(std::move(serial)),
      stat_wait_(stat_wait) {
  if (device_type_ == static_cast<std::uint32_t>(SdkDeviceType::Carina))
    carina_info_ = CarinaInfo{};
}

VitureOfficialDriver::~VitureOfficialDriver() {
  // At shutdown a polled (Carina) provider is left to the SDK, which finalises it at exit.
  const bool destroy = !drivers_shutting_down() || !pose_polling_;
  const bool quiet = teardown_provider(sdk_, provider_, status_, stat_, destroy, stat_wait_);
  if (!destroy) provider_ = nullptr;
  official_log()->debug("Viture provider torn down");
  if (quiet) sdk_.release();
}

std::optional<GlassesEvent> VitureOfficialDriver::poll_pose() {
  std::array<float, 7> p{};
  std::int32_t status_word = 0;
  auto result = sdk_.call<sig::Pose>(SdkFn::xr_device_provider_get_gl_pose_carina, provider_,
                                     p.data(), 0.0, &status_word);
  if (!result || *result != 0 || status_word != 0) return std::nullopt;
  if (!pose_initialized_) {
    official_log()->info("Viture: Pose initialized");
    pose_initialized_ = true;
  }
  return GlassesEvent(glasses_event::Quat{p[3], p[4], p[5], p[6], Vec3{p[0], p[1], p[2]}});
}

HidFuture<DriverResult<GlassesEvent>> VitureOfficialDriver::read_event() {
  return deferred([this]() -> DriverResult<GlassesEvent> {
    if (drivers_shutting_down()) return tl::unexpected(DriverError(driver_error::PacketTimeout{}));
    const bool polling = pose_polling_ && six_dof_;
    auto item = channels().events_rx.receive_for(kReadWait);
    if (item) {
      // A statistics report or an error is delivered as it is; a sample stands for the pose.
      if (!*item || (*item)->is<glasses_event::VitureStatReport>() || !polling) {
        return std::move(*item);
      }
      if (auto pose = poll_pose()) return std::move(*pose);
      return std::move(*item);
    }
    if (item.error() == common_kox::RecvFailure::Disconnected) {
      return tl::unexpected(DriverError(driver_error::Other{"Viture event channel disconnected"}));
    }
    if (!drivers_shutting_down() && polling) {
      if (auto pose = poll_pose()) return std::move(*pose);
    }
    return tl::unexpected(DriverError(driver_error::PacketTimeout{}));
  });
}

void VitureOfficialDriver::reset_pose(const ResetPoseValue& pose) {
  auto status =
      pose ? sdk_.call<sig::HandleFloats>(SdkFn::xr_device_provider_reset_origin_carina, provider_,
                                          static_cast<const float*>(pose->data()))
           : sdk_.call<sig::Handle>(SdkFn::xr_device_provider_reset_pose_carina, provider_);
  if (!status) {
    official_log()->error("Failed to reset pose: {}", kMissingFunction);
  } else if (*status != 0) {
    official_log()->error("Failed to reset pose: {}", *status);
  } else {
    official_log()->info("Viture: Pose reset");
    pose_initialized_ = false;
  }
}

CameraPoll VitureOfficialDriver::poll_camera_frame() {
  auto frame = channels().camera_rx.try_receive();
  if (frame) return DriverResult<CameraFrame>(std::move(*frame));
  if (frame.error() == common_kox::RecvFailure::Disconnected) {
    return DriverResult<CameraFrame>(
        tl::unexpected(DriverError(driver_error::Other{"Viture camera channel disconnected"})));
  }
  return std::nullopt;
}

DriverResult<VitureDriverPtr> create_viture_official_driver(std::uint16_t product_id,
                                                            std::optional<GlassesConfig> config,
                                                            std::optional<VitureModel> model,
                                                            const VitureSdkOptions& options) {
  const std::optional<ar_driver_utils::VitureConfig> viture =
      config ? config->viture : std::nullopt;
  auto path =
      find_viture_sdk_library(viture ? viture->sdk_path : std::nullopt, options.program_folder);
  if (!path) return tl::unexpected(creation_error(path.error().display()));
  auto opened = VitureSdkLibrary::open(*path);
  if (!opened) return tl::unexpected(creation_error(opened.error().text));
  VitureSdkLibrary sdk = std::move(*opened);
  common_kox::print_line("Viture SDK library loaded from: " + *path);
  common_kox::print_line("Viture SDK initialized");

  if (auto version = sdk.call<sig::Version>(SdkFn::GetVersionString); version && *version) {
    common_kox::print_line("Viture SDK version: " + text_or_unknown(*version, 256));
  }
  (void)sdk.call<sig::LogLevel>(SdkFn::xr_device_provider_set_log_level, 1);

  const std::int32_t pid = product_id;
  auto valid = required<sig::Product>(sdk, SdkFn::xr_device_provider_is_product_id_valid, pid);
  if (!valid) return tl::unexpected(valid.error());
  if (*valid != 1)
    return tl::unexpected(creation_error(fmt::format("Invalid product ID: 0x{:04X}", product_id)));

  std::array<char, 64> name{};
  std::int32_t name_length = 64;
  if (auto got = sdk.call<sig::ProductText>(SdkFn::xr_device_provider_get_market_name, pid,
                                            name.data(), &name_length);
      got && *got == 0) {
    official_log()->info("Viture device market name: {}",
                         text_or_unknown(name.data(), name.size()));
  }

  auto created = required<sig::Create>(sdk, SdkFn::xr_device_provider_create, pid);
  if (!created) return tl::unexpected(created.error());
  void* provider = *created;
  if (!provider) {
    return tl::unexpected(
        creation_error("Failed to create Viture device provider (is the device connected?)"));
  }
  official_log()->info("Viture: Provider created");

  VitureOfficialDriver::Status status;
  std::optional<StatThread> stat;
  // Every failure from here on tears down what was started.
  const auto fail = [&](DriverError error) -> DriverResult<VitureDriverPtr> {
    if (teardown_provider(sdk, provider, status, stat, true, options.stat_wait)) sdk.release();
    return tl::unexpected(std::move(error));
  };

  auto type = required<sig::Handle>(sdk, SdkFn::xr_device_provider_get_device_type, provider);
  if (!type) return fail(type.error());
  const auto device_type = static_cast<std::uint32_t>(*type);
  common_kox::print_line(
      fmt::format("Device type: {} ({})", device_type, printed_type(device_type)));

  const bool six_dof = viture ? viture->enable_6dof : true;
  const bool pose_mode = viture ? !viture->use_raw_imu_mode : true;
  official_log()->info("Using Viture SDK in {} mode", pose_mode ? "Pose" : "RawPose");

  DriverResult<std::int32_t> registered = std::int32_t{-1};
  if (device_type == 0 || device_type == 1) {
    if (!pose_mode) {
      common_kox::print_line("Registering IMU raw callback (before init)...");
      const SdkFloatsCallback raw = model == VitureModel::Pro2    ? on_imu_raw_pro2
                                    : model == VitureModel::Beast ? on_imu_raw_beast
                                                                  : on_imu_raw_other;
      registered = required<sig::Register>(sdk, SdkFn::xr_device_provider_register_imu_raw_callback,
                                           provider, raw);
    } else {
      common_kox::print_line("Registering IMU pose callback (before init)...");
      registered =
          required<sig::Register>(sdk, SdkFn::xr_device_provider_register_imu_pose_callback,
                                  provider, device_type == 1 ? on_imu_pose_gen2 : on_imu_pose_gen1);
    }
  } else if (device_type == 2) {
    common_kox::print_line("Registering Carina callbacks (before init)...");
    auto dof = sdk.call<sig::HandleI32>(SdkFn::xr_device_provider_set_dof_type_carina, provider,
                                        six_dof ? 1 : 0);
    if (!dof || *dof != 0)
      official_log()->warn("Failed to set DOF type to {}DOF", six_dof ? "6" : "3");
    const bool camera = config && config->enable_camera_callback;
    registered = required<sig::RegisterCarina>(
        sdk, SdkFn::xr_device_provider_register_callbacks_carina, provider, nullptr, nullptr,
        on_carina_imu, camera ? on_camera_frame : nullptr);
  } else {
    official_log()->error("Unknown device type: {}", device_type);
  }
  if (!registered) return fail(registered.error());
  if (*registered != 0) {
    return fail(creation_error(fmt::format("Failed to register IMU callback: {}", *registered)));
  }

  auto init = required<sig::Initialize>(sdk, SdkFn::xr_device_provider_initialize, provider,
                                        nullptr, nullptr);
  if (!init) return fail(init.error());
  if (*init != 0)
    return fail(creation_error(fmt::format("Failed to initialize provider: {}", *init)));
  status.initialized = true;

  std::optional<std::string> serial;
  std::array<std::uint8_t, 32> hash{};
  auto sn = sdk.call<sig::SnHash>(SdkFn::xr_device_provider_get_sn_hash, provider, hash.data());
  if (sn && *sn == 0) {
    serial = hidapi_wrapper::hex_string(hash);
    official_log()->info("Viture SN hash: {}", *serial);
  } else {
    official_log()->warn("Failed to get Viture SN hash: {}",
                         sn ? std::to_string(*sn) : std::string(kMissingFunction));
  }

  std::this_thread::sleep_for(options.settle_delay);
  drain_channels();
  common_kox::print_line("Starting provider...");
  auto started = required<sig::Handle>(sdk, SdkFn::xr_device_provider_start, provider);
  if (!started) return fail(started.error());
  if (*started != 0)
    return fail(creation_error(fmt::format("Failed to start provider: {}", *started)));
  status.started = true;
  common_kox::print_line("Provider started");

  bool pose_polling = false;
  if (device_type == 2) {
    pose_polling = true;
    if (viture && viture->camera_manual_exposure) {
      const auto [value, step] = *viture->camera_manual_exposure;
      auto set = sdk.call<sig::Exposure>(SdkFn::xr_device_provider_set_manual_exposure_carina,
                                         provider, value, static_cast<std::uint32_t>(step));
      if (set && *set == 0) {
        official_log()->info("Viture camera exposure applied successfully");
      } else {
        official_log()->warn("Failed to set manual exposure: {}",
                             set ? std::to_string(*set) : std::string(kMissingFunction));
      }
    }
  } else {
    const std::uint8_t mode = pose_mode ? 1 : 0;
    const std::int32_t frequency = choose_imu_frequency(sdk, product_id, mode);
    common_kox::print_line("Opening IMU...");
    auto imu =
        required<sig::OpenImu>(sdk, SdkFn::xr_device_provider_open_imu, provider, mode, frequency);
    if (!imu) return fail(imu.error());
    if (*imu == 0) {
      status.imu_opened = true;
      status.imu_pose_mode = mode;
      common_kox::print_line("IMU opened");
    } else if (*imu == -3 && device_type == 1) {
      official_log()->warn("Gen2 open_imu returned -3; using get_gl_pose_carina polling for pose");
      pose_polling = true;
    } else {
      return fail(
          creation_error(fmt::format("Failed to open IMU ({}): {}", *imu, imu_open_name(*imu))));
    }
  }

  if (!viture || viture->enable_stat) stat = start_stat_reporter(sdk, provider, options.stat);

  std::array<char, 64> firmware{};
  std::int32_t firmware_length = 64;
  if (auto got = sdk.call<sig::HandleText>(SdkFn::xr_device_provider_get_glasses_version, provider,
                                           firmware.data(), &firmware_length);
      got && *got == 0) {
    common_kox::print_line("Firmware version: " +
                           text_or_unknown(firmware.data(), firmware.size()));
  }

  return VitureDriverPtr(std::make_unique<VitureOfficialDriver>(
      std::move(sdk), provider, status, std::move(stat), product_id, device_type, pose_polling,
      six_dof, model, std::move(serial), options.stat_wait));
}

}  // namespace glasses_drivers::viture
