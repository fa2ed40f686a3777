#include "glasses/ar_bridge/native.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>

#include <fmt/format.h>

#include "glasses/ar_bridge/log.h"
#include "glasses/ar_bridge/virtual_glasses.h"
#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/glasses_opening.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/logging/logging.h"

namespace ar_bridge {

namespace gd = glasses_drivers;
namespace cmd = ar_driver_utils::fusion_command;
namespace ev = ar_driver_utils::fusion_event;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kSendError = "SendError(..)";
constexpr auto kJoinPoll = 50ms;

[[noreturn]] void fatal(std::string_view text) {
  native_log()->critical("{}", text);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::abort();
}

std::string kind_name(ar_driver_utils::GlassSettingKind kind) {
  return std::string(json_names(kind)[static_cast<std::size_t>(kind)]);
}

// "50ms", "2s": how the time-out line writes its limit.
std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return fmt::format("{}s", limit.count() / 1000);
  return fmt::format("{}ms", limit.count());
}

bool is_timeout(const gd::DriverError& error) {
  if (error.is<gd::driver_error::PacketTimeout>()) return true;
  if (const auto* hid = std::get_if<gd::driver_error::HidError>(&error)) {
    const std::string text = hid->error.display();
    return text.find("TimedOut") != std::string::npos ||
           text.find("timed out") != std::string::npos;
  }
  return false;
}

std::vector<ev::SupportedSetting> supported_settings(const gd::GlassesDevice& device) {
  std::vector<ev::SupportedSetting> list;
  for (const auto kind : device.supported_settings())
    list.emplace_back(kind, device.setting_max_value(kind));
  return list;
}

std::thread spawn(std::function<void()> body) {
  try {
    std::thread thread(std::move(body));
    // Named for debuggers and the time-out line; the name is the module's.
    pthread_setname_np(thread.native_handle(), "ar_bridge");
    return thread;
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

// Carries out one command; true for Shutdown.
bool carry_out(const FusionCommand& command, gd::GlassesDevice& device, FusionData& fusion,
               common_kox::Sender<FusionEvent>& events, const std::string& device_key) {
  return std::visit(
      [&](const auto& c) -> bool {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, cmd::StartCalibration>) {
          fusion.start_calibration();
        } else if constexpr (std::is_same_v<C, cmd::StopCalibration>) {
          fusion.stop_calibration();
        } else if constexpr (std::is_same_v<C, cmd::ResetCalibration>) {
          fusion.reset_calibration();
        } else if constexpr (std::is_same_v<C, cmd::Shutdown>) {
          fusion.abandon_calibration();
          (void)events.send(ev::GlassDisconnected{device_key});
          return true;
        } else if constexpr (std::is_same_v<C, cmd::Recenter>) {
          fusion.recenter();
        } else if constexpr (std::is_same_v<C, cmd::ResetPose>) {
          device.reset_pose(c.pose);
        } else if constexpr (std::is_same_v<C, cmd::SetImuFilter>) {
          fusion.set_filter(c.filter);
        } else if constexpr (std::is_same_v<C, cmd::QuerySupportedGlassSettings>) {
          (void)events.send(ev::SupportedGlassSettings{supported_settings(device)});
        } else if constexpr (std::is_same_v<C, cmd::ReadGlassSetting>) {
          auto read = device.read_setting(c.kind).wait();
          if (read) {
            (void)events.send(ev::GlassSetting{*read});
          } else {
            native_log()->error("ReadGlassSetting({}) failed: {}", kind_name(c.kind),
                                read.error().debug());
            (void)events.send(ev::GlassSettingReadFailed{c.kind});
          }
        } else if constexpr (std::is_same_v<C, cmd::ApplyGlassSetting>) {
          const auto kind = ar_driver_utils::kind_of(c.setting);
          auto applied = device.apply_setting(c.setting).wait();
          if (!applied) {
            native_log()->error("ApplyGlassSetting({}) failed: {}", kind_name(kind),
                                applied.error().debug());
            // What the glasses hold now, so that the engine does not take the refused value
            // for applied.
            auto read = device.read_setting(kind).wait();
            if (read) {
              (void)events.send(ev::GlassSetting{*read});
            } else {
              (void)events.send(ev::GlassSettingReadFailed{kind});
            }
          }
        }
        return false;
      },
      static_cast<const std::variant<
          cmd::StartCalibration, cmd::StopCalibration, cmd::ResetCalibration, cmd::Shutdown,
          cmd::Recenter, cmd::ResetPose, cmd::SetImuFilter, cmd::QuerySupportedGlassSettings,
          cmd::ReadGlassSetting, cmd::ApplyGlassSetting>&>(command));
}

}  // namespace

GlassesOpener default_opener() {
  return [](const std::optional<ar_driver_utils::ArDeviceType>& type,
            const std::optional<ar_driver_utils::GlassesConfig>& config)
             -> gd::DriverResult<gd::GlassesDevicePtr> {
    if (type && type->is<ar_driver_utils::ar_device::Virtual>()) {
      return gd::GlassesDevicePtr(std::make_unique<VirtualGlasses>());
    }
    return gd::open_glasses(type, config).wait();
  };
}

std::string_view trim_whitespace_and_controls(std::string_view text) {
  // Decodes the code point ending at or starting at a position well enough to classify it.
  const auto skip = [](char32_t cp) {
    return cp <= 32 || (cp >= 127 && cp <= 160) || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
           cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
  };
  const auto decode = [&](std::size_t i, std::size_t& length) -> char32_t {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = b(i);
    length = lead < 0x80           ? 1
             : (lead >> 5) == 0x6  ? 2
             : (lead >> 4) == 0xE  ? 3
             : (lead >> 3) == 0x1E ? 4
                                   : 1;
    if (i + length > text.size() || length == 1) {
      length = 1;
      return lead < 0x80 ? lead : 0xFFFD;
    }
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
    return cp;
  };
  std::size_t first = text.size();
  std::size_t last = 0;
  for (std::size_t i = 0, length = 1; i < text.size(); i += length) {
    if (!skip(decode(i, length))) {
      if (first == text.size()) first = i;
      last = i + length;
    }
  }
  if (first == text.size()) return {};
  return text.substr(first, last - first);
}

DeviceKey make_device_key(std::string_view model_name, const std::optional<std::string>& serial) {
  if (serial) {
    const auto trimmed = trim_whitespace_and_controls(*serial);
    if (!trimmed.empty() && trimmed != "-") {
      return {fmt::format("{}_{}", model_name, trimmed), std::string(model_name)};
    }
  }
  return {std::string(model_name), std::nullopt};
}

bool handle_pending_commands(gd::GlassesDevice& device, FusionData& fusion,
                             common_kox::Receiver<FusionCommand>& commands,
                             common_kox::Sender<FusionEvent>& events,
                             const std::string& device_key) {
  while (true) {
    auto command = commands.try_receive();
    if (!command) return false;
    if (carry_out(*command, device, fusion, events, device_key)) return true;
  }
}

void run_ar_bridge(BridgeStart start) {
  common_kox::print_line("Starting ar_bridge");
  auto opened = start.opener(start.device_type, start.config);
  if (!opened) {
    (void)start.events.send(ev::Error{"GlassesError: " + opened.error().display()});
    return;
  }
  gd::GlassesDevicePtr device = std::move(*opened);
  const std::string model(device->model_name());
  std::optional<std::string> serial;
  if (auto s = device->serial_number().wait()) serial = std::move(*s);
  const DeviceKey key = make_device_key(model, serial);
  auto fusion =
      std::make_unique<FusionData>(key.key, key.legacy_key, device->pitch_adjustment(),
                                   start.events, start.storage_folder, start.filter, start.clock);
  // The virtual glasses stand still unless told otherwise: their still pose is not repeated at
  // every sample. Every other source's stream goes out whole, as the pose server relays it.
  fusion->set_quiet_repeats(model == VirtualGlasses::kModelName);
  auto& events = start.events;
  if (!events.send(ev::GlassConnected{std::string(device->model_name())})) {
    native_log()->error("Error sending GlassConnected event: {}", kSendError);
  }
  const auto settings = supported_settings(*device);
  (void)events.send(ev::SupportedGlassSettings{settings});
  for (const auto& [kind, max] : settings) {
    if (auto value = device->read_setting(kind).wait()) (void)events.send(ev::GlassSetting{*value});
  }
  if (!events.send(ev::Calibrated{fusion->is_calibrated()})) {
    native_log()->error("Error sending Calibrated event: {}", kSendError);
  }

  while (true) {
    if (handle_pending_commands(*device, *fusion, start.commands, events, key.key)) break;
    auto event = device->read_event().wait();
    if (event) {
      if (const auto* report = std::get_if<gd::glasses_event::VitureStatReport>(&*event)) {
        if (!events.send(ev::VitureStatReport{report->success, report->message})) {
          native_log()->error("Error sending VitureStat event: {}", kSendError);
        }
      } else {
        fusion->handle_imu_event(*event);
      }
    } else if (is_timeout(event.error())) {
      if (handle_pending_commands(*device, *fusion, start.commands, events, key.key)) break;
    } else {
      fusion->abandon_calibration();
      (void)events.send(ev::Error{"ReadError: " + event.error().debug()});
      (void)events.send(ev::GlassDisconnected{key.key});
      break;
    }
    if (start.camera_frames) {
      if (auto polled = device->poll_camera_frame(); polled && *polled) {
        (void)start.camera_frames->try_send(std::move(**polled));
      }
    }
  }
  // Release order: the fusion state, the device (its own teardown), then the channels.
  fusion.reset();
  device.reset();
  start.commands.reset();
  start.camera_frames.reset();
  start.events.reset();
}

ArBridge ArBridge::start(std::optional<ar_driver_utils::GlassesConfig> config,
                         std::optional<ar_driver_utils::ArDeviceType> device_type,
                         std::string storage_folder, ar_driver_utils::ImuFilterType filter,
                         GlassesOpener opener, MonotonicClock clock) {
  gd::reset_driver_shutdown_flag();
  auto [event_tx, event_rx] = common_kox::make_channel<FusionEvent>(kEventCapacity);
  auto [command_tx, command_rx] = common_kox::make_channel<FusionCommand>(kCommandCapacity);
  ArBridge bridge;
  BridgeStart record{std::move(event_tx),   std::move(config),         std::nullopt,
                     std::move(command_rx), std::move(storage_folder), std::move(device_type),
                     std::move(filter),     std::move(opener),         std::move(clock)};
  if (record.config && record.config->enable_camera_callback) {
    auto [frame_tx, frame_rx] = common_kox::make_channel<CameraFrame>(kCameraFrameCapacity);
    record.camera_frames = std::move(frame_tx);
    bridge.camera_frames_ = std::move(frame_rx);
  }
  bridge.commands_ = std::move(command_tx);
  bridge.events_ = std::move(event_rx);
  bridge.thread_ = std::make_shared<ThreadSlot>();
  auto body = std::make_shared<BridgeStart>(std::move(record));
  std::thread thread = spawn([body] { run_ar_bridge(std::move(*body)); });
  std::lock_guard lock(bridge.thread_->mutex);
  bridge.thread_->thread = std::move(thread);
  return bridge;
}

ArBridge ArBridge::idle() {
  gd::reset_driver_shutdown_flag();
  ArBridge bridge;
  auto [event_tx, event_rx] = common_kox::make_channel<FusionEvent>(kEventCapacity);
  event_tx.reset();
  auto [command_tx, command_rx] = common_kox::make_channel<FusionCommand>(kIdleCommandCapacity);
  command_rx.reset();
  bridge.events_ = std::move(event_rx);
  bridge.commands_ = std::move(command_tx);
  bridge.thread_ = std::make_shared<ThreadSlot>();
  return bridge;
}

ArBridge ArBridge::with_thread(
    std::function<void(common_kox::Sender<FusionEvent>, common_kox::Receiver<FusionCommand>)>
        body) {
  gd::reset_driver_shutdown_flag();
  auto [event_tx, event_rx] = common_kox::make_channel<FusionEvent>(kEventCapacity);
  auto [command_tx, command_rx] = common_kox::make_channel<FusionCommand>(kCommandCapacity);
  ArBridge bridge;
  bridge.commands_ = std::move(command_tx);
  bridge.events_ = std::move(event_rx);
  bridge.thread_ = std::make_shared<ThreadSlot>();
  auto ends = std::make_shared<
      std::pair<common_kox::Sender<FusionEvent>, common_kox::Receiver<FusionCommand>>>(
      std::move(event_tx), std::move(command_rx));
  std::thread thread = spawn(
      [ends, body = std::move(body)] { body(std::move(ends->first), std::move(ends->second)); });
  std::lock_guard lock(bridge.thread_->mutex);
  bridge.thread_->thread = std::move(thread);
  return bridge;
}

ArBridge& ArBridge::operator=(ArBridge&& other) noexcept {
  if (this != &other) {
    release();
    commands_ = std::move(other.commands_);
    events_ = std::move(other.events_);
    camera_frames_ = std::move(other.camera_frames_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

ArBridge::~ArBridge() { release(); }

void ArBridge::release() {
  if (!thread_) return;  // moved from
  shutdown_within(2000ms);
  events_.reset();
  camera_frames_.reset();
  commands_.reset();
  // A handle still in the slot now would be one the wait gave up on: let it run detached.
  {
    std::lock_guard lock(thread_->mutex);
    if (thread_->thread && thread_->thread->joinable()) thread_->thread->detach();
    thread_->thread.reset();
  }
  thread_.reset();
}

void ArBridge::send_command(FusionCommand command) {
  auto sent = commands_.send(std::move(command), kCommandSendLimit);
  if (sent) return;
  if (sent.error().kind == common_kox::SendFailure::TimedOut) {
    native_log()->error("Error sending command: Timeout(..)");
  } else {
    native_log()->error("Error sending command: {}", kSendError);
  }
}

void ArBridge::shutdown() { shutdown_within(50ms); }

void ArBridge::shutdown_within(std::chrono::milliseconds limit) {
  gd::set_driver_shutdown_flag();
  (void)commands_.send(FusionCommand{cmd::Shutdown{}}, kCommandSendLimit);
  join_with_timeout(*thread_, limit);
}

std::optional<FusionEvent> ArBridge::try_receive_event() {
  auto event = events_.try_receive();
  if (!event) return std::nullopt;
  return std::move(*event);
}

bool ArBridge::has_thread() const {
  if (!thread_) return false;
  std::lock_guard lock(thread_->mutex);
  return thread_->thread.has_value();
}

void join_with_timeout(ArBridge::ThreadSlot& slot, std::chrono::milliseconds limit) {
  std::optional<std::thread> bridge;
  {
    std::lock_guard lock(slot.mutex);
    bridge.swap(slot.thread);
  }
  if (!bridge) return;
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto joined = std::make_shared<std::thread>(std::move(*bridge));
  std::thread watcher;
  try {
    watcher = std::thread([joined, done] {
      if (joined->joinable()) joined->join();
      done->store(true);
    });
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
  const auto started = std::chrono::steady_clock::now();
  while (!done->load()) {
    if (std::chrono::steady_clock::now() - started >= limit) break;
    std::this_thread::sleep_for(kJoinPoll);
  }
  if (done->load()) {
    watcher.join();
    return;
  }
  native_log()->error("ar_bridge shutdown timed out after {}; continuing app exit",
                      limit_text(limit));
  watcher.detach();
}

}  // namespace ar_bridge
