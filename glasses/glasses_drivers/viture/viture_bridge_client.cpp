#include "glasses/glasses_drivers/viture/viture_bridge_client.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stop_token>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "glasses/glasses_drivers/viture/log.h"
#include "glasses/glasses_drivers/viture/viture_bridge_protocol.h"
#include "glasses/glasses_drivers/viture/viture_sdk_library.h"
#include "platform/local_socket.h"
#include "shared/common_kox/channel.h"
#include "shared/common_kox/storage_manager.h"

extern char** environ;

namespace glasses_drivers::viture {
namespace {

namespace fs = std::filesystem;
using ar_driver_utils::FusionCommand;
using Clock = std::chrono::steady_clock;
using EventItem = DriverResult<GlassesEvent>;
using Stream = platform::LocalSocket;

constexpr std::string_view kExecutable = "viture_bridge_x64";
constexpr std::size_t kEventCapacity = 256;
constexpr auto kReadWait = std::chrono::milliseconds(100);
constexpr int kSliceMs = 100;
// Linux keeps 15 characters of a thread name.
constexpr const char* kEventsThread = "viture_br_evt";
constexpr const char* kCommandThread = "viture_br_cmd";
constexpr std::string_view kNotFound =
    "viture_bridge_x64 executable not found. Please ensure viture_bridge_x64 is built and "
    "available in your executable or asset directory, or set VITURE_BRIDGE_PATH.";

DriverError failure(std::string text) { return driver_error::OtherString{std::move(text)}; }

std::optional<std::string> trusted_program(const std::string& path) {
  auto trusted = trusted_file(path);
  if (!trusted) {
    std::error_code error;
    if (fs::exists(path, error))
      bridge_client_log()->warn("Ignoring Viture bridge candidate: {}", trusted.error().text);
    return std::nullopt;
  }
  if (::access(trusted->c_str(), X_OK) != 0) return std::nullopt;
  return *trusted;
}

// The helper process, in a process group of its own so that whatever it starts ends with it.
// It is collected only after its group was signalled: until then its id cannot be reused.
class Child {
 public:
  Child() = default;
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}
  Child& operator=(Child&&) = delete;
  ~Child() { terminate(); }

  pid_t pid() const { return pid_; }
  /// True once the process has ended; it is left uncollected.
  bool exited() const {
    if (pid_ < 0) return true;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  /// Ends the process group at once and collects the process.
  void terminate() {
    if (pid_ < 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);  // also when it left its group
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// A listener in the private folder; a socket a crashed run left at the path gives way.
platform::Result<platform::LocalListener> listen_at(const std::string& path) {
  ::unlink(path.c_str());
  return platform::LocalListener::open(path, 4);
}

platform::Result<Child> spawn(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  // An absolute path: no search of $PATH or of the working folder.
  const int result = ::posix_spawn(&pid, args.front(), &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return platform::fail_errno(result);
  return Child(pid);
}

// One connection from the helper itself: same user, same process. Others are refused.
platform::Result<Stream> accept_helper(const platform::LocalListener& listener, const Child& child,
                                       Clock::time_point deadline) {
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return platform::fail(platform::ErrorKind::Timeout, "timed out waiting for the helper");
    auto stream = listener.accept(std::chrono::milliseconds(std::min<long long>(left, kSliceMs)));
    if (!stream) {
      if (stream.error().kind != platform::ErrorKind::Timeout)
        return platform::fail(stream.error().kind, "accept failed: " + stream.error().text);
      // A connection it made before it ended is still taken.
      if (child.exited())
        return platform::fail(platform::ErrorKind::Failed, "the helper process exited");
      continue;
    }
    const auto peer = platform::peer_credentials(stream->fd());
    if (peer && peer->user_id == ::getuid() && peer->process_id == child.pid())
      return std::move(*stream);
    bridge_client_log()->warn(
        "Refused a connection from process {} of user {}: not the Viture bridge",
        peer ? peer->process_id : 0, peer ? peer->user_id : 0);
  }
}

std::uint64_t micros_since_epoch() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  return us < 0 ? 0 : static_cast<std::uint64_t>(us);
}

void name_thread(std::jthread& thread, const char* name) {
  ::pthread_setname_np(thread.native_handle(), name);
}

class VitureBridgeClient final : public VitureDriver {
 public:
  VitureBridgeClient(Child child, Stream events, Stream commands, std::optional<std::string> serial)
      : child_(std::move(child)), serial_(std::move(serial)) {
    auto [event_tx, event_rx] = common_kox::make_channel<EventItem>(kEventCapacity);
    auto [command_tx, command_rx] = common_kox::make_channel<FusionCommand>(0);  // unbounded
    events_ = std::move(event_rx);
    commands_ = std::move(command_tx);
    events_thread_ = std::jthread([stream = std::move(events), tx = std::move(event_tx),
                                   link = link_]() mutable { events_loop(stream, tx, link); });
    name_thread(events_thread_, kEventsThread);
    command_thread_ = std::jthread([stream = std::move(commands), rx = std::move(command_rx),
                                    link = link_]() mutable { command_loop(stream, rx, link); });
    name_thread(command_thread_, kCommandThread);
  }

  ~VitureBridgeClient() override {
    link_.request_stop();
    (void)commands_.try_send(FusionCommand(ar_driver_utils::fusion_command::Shutdown{}));
    child_.terminate();
    events_.reset();
    commands_.reset();
    // The threads wait in slices of 100 ms, so they see the stop at once and join.
  }

  HidFuture<DriverResult<GlassesEvent>> read_event() override {
    auto item = events_.receive_for(kReadWait);
    if (item) return ready(std::move(*item));
    if (item.error() == common_kox::RecvFailure::Disconnected) {
      return ready_error<GlassesEvent>(driver_error::Other{"Viture bridge disconnected"});
    }
    return ready_error<GlassesEvent>(driver_error::PacketTimeout{});
  }

  void reset_pose(const ResetPoseValue& pose) override {
    (void)commands_.try_send(FusionCommand(ar_driver_utils::fusion_command::ResetPose{pose}));
  }

  std::optional<std::string> serial_number() const override { return serial_; }

  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override {
    return ready_error<void>(driver_error::NotImplemented{});
  }
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override {
    return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotImplemented{});
  }

 private:
  // Each loop ends the link when it ends, so that the other one follows.
  static void events_loop(Stream& stream, common_kox::Sender<EventItem>& tx,
                          std::stop_source link) {
    const std::stop_token stop = link.get_token();
    const KeepWaiting keep = [&] { return !stop.stop_requested(); };
    while (keep()) {
      auto message = read_bridge_message(stream.fd(), std::nullopt, keep);
      if (!message) {
        if (!stop.stop_requested() && message.error().kind != StreamError::Kind::Stopped) {
          bridge_client_log()->info("Bridge event socket closed: {}", message.error().text);
        }
        break;
      }
      if (auto* e = std::get_if<bridge_event::Event>(&*message)) {
        if (!send(tx, EventItem(std::move(e->event)), keep)) break;
      } else if (auto* error = std::get_if<bridge_event::InitError>(&*message)) {
        send(tx, EventItem(tl::unexpected(failure(error->text))), keep);
        break;
      }
    }
    link.request_stop();
    tx.reset();
  }

  // Waits for room while the driver reads; false once nobody will.
  static bool send(common_kox::Sender<EventItem>& tx, EventItem item, const KeepWaiting& keep) {
    while (true) {
      auto sent = tx.send(std::move(item), std::chrono::milliseconds(kSliceMs));
      if (sent) return true;
      if (sent.error().kind != common_kox::SendFailure::TimedOut || !keep()) return false;
      item = std::move(sent.error().value);
    }
  }

  static void command_loop(Stream& stream, common_kox::Receiver<FusionCommand>& rx,
                           std::stop_source link) {
    const std::stop_token stop = link.get_token();
    while (!stop.stop_requested()) {
      auto command = rx.receive_for(std::chrono::milliseconds(kSliceMs));
      if (!command) {
        if (command.error() == common_kox::RecvFailure::Disconnected) break;
        continue;
      }
      if (auto written = write_bridge_command(stream.fd(), *command); !written) {
        bridge_client_log()->warn("Failed sending command to bridge: {}", written.error().text);
        break;
      }
      if (command->is<ar_driver_utils::fusion_command::Shutdown>()) break;
    }
    link.request_stop();
  }

  Child child_;
  common_kox::Receiver<EventItem> events_;
  common_kox::Sender<FusionCommand> commands_;
  std::optional<std::string> serial_;
  std::stop_source link_;  // both threads run until it is stopped
  std::jthread events_thread_;
  std::jthread command_thread_;
};

}  // namespace

std::optional<std::string> find_bridge_executable(
    const std::optional<std::string>& program_folder_path) {
  if (const char* named = std::getenv("VITURE_BRIDGE_PATH")) {
    if (auto found = trusted_program(named)) return found;
  }
  const auto base = program_folder_path ? program_folder_path : program_folder();
  if (!base) return std::nullopt;
  for (const char* sub : {"", "bin", "lib", "assets", "assets/bin"}) {
    const auto candidate = (fs::path(*base) / sub / kExecutable).lexically_normal().string();
    if (auto found = trusted_program(candidate)) return found;
  }
  return std::nullopt;
}

platform::Result<std::string> bridge_socket_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    struct stat info {};
    if (::stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0) {
      return platform::fail(
          platform::ErrorKind::Refused,
          fmt::format("the folder {} is not a private folder of this user", runtime));
    }
    return std::string(runtime);
  }
  auto socket = common_kox::storage_manager::ui_socket_name();
  if (!socket) return platform::fail(platform::ErrorKind::Failed, socket.error().message);
  return fs::path(*socket).parent_path().string();
}

DriverResult<VitureDriverPtr> create_viture_bridge_client(
    std::optional<std::uint16_t> product_id, std::optional<ar_driver_utils::VitureConfig> config,
    const VitureBridgeOptions& options) {
  auto executable = find_bridge_executable(options.program_folder);
  if (!executable) return tl::unexpected(failure(std::string(kNotFound)));
  bridge_client_log()->info("Found Viture x64 bridge executable at: \"{}\"", *executable);

  auto folder = bridge_socket_folder();
  if (!folder)
    return tl::unexpected(failure("Failed to build events socket name: " + folder.error().text));
  const auto pid = ::getpid();
  const std::string stem =
      (fs::path(*folder) / fmt::format("viture_bridge_{}_{}_{}", pid, pid, micros_since_epoch()))
          .string();
  auto events_listener = listen_at(stem + "_events.sock");
  if (!events_listener) {
    return tl::unexpected(
        failure("Failed to create events socket listener: " + events_listener.error().text));
  }
  auto command_listener = listen_at(stem + "_cmd.sock");
  if (!command_listener) {
    return tl::unexpected(
        failure("Failed to create cmd socket listener: " + command_listener.error().text));
  }

  std::optional<std::string> sdk_location;
  if (config && config->sdk_path) {
    sdk_location = config->sdk_path;
  } else if (auto found = find_viture_sdk_library(std::nullopt, options.program_folder)) {
    sdk_location = *found;
  }
  std::vector<std::string> argv = {*executable, "--socket", stem};
  if (product_id) argv.insert(argv.end(), {"--product-id", std::to_string(*product_id)});
  if (sdk_location) {
    bridge_client_log()->info("Passing resolved Viture SDK path to bridge: {}", *sdk_location);
    argv.insert(argv.end(), {"--sdk-path", *sdk_location});
  }
  auto child = spawn(argv, fs::path(*executable).parent_path().string());
  if (!child)
    return tl::unexpected(failure("Failed to spawn viture_bridge_x64: " + child.error().text));

  const auto deadline = Clock::now() + options.connect_timeout;
  auto events = accept_helper(*events_listener, *child, deadline);
  if (!events)
    return tl::unexpected(failure("Failed accepting events connection: " + events.error().text));
  auto commands = accept_helper(*command_listener, *child, deadline);
  if (!commands)
    return tl::unexpected(failure("Failed accepting cmd connection: " + commands.error().text));
  bridge_client_log()->info("Viture x64 bridge child connected over local sockets");

  // The first message gets a bound of its own: the helper opens the glasses meanwhile.
  auto first = read_bridge_message(events->fd(), Clock::now() + options.connect_timeout,
                                   [&] { return !child->exited(); });
  if (!first) {
    const auto text = first.error().kind == StreamError::Kind::Stopped
                          ? std::string("the helper process exited")
                          : first.error().text;
    return tl::unexpected(failure("Handshake failed with bridge: " + text));
  }
  if (auto* error = std::get_if<bridge_event::InitError>(&*first)) {
    return tl::unexpected(failure("Viture bridge reported initialization error: " + error->text));
  }
  auto* success = std::get_if<bridge_event::InitSuccess>(&*first);
  if (!success) {
    return tl::unexpected(failure("Unexpected initial message from bridge: " + debug_form(*first)));
  }
  bridge_client_log()->info(
      "Viture bridge initialized successfully: PID=0x{:04X}, model={}, serial={}",
      success->product_id,
      success->model ? fmt::format("Some({})", variant_name(*success->model)) : "None",
      success->serial ? fmt::format("Some(\"{}\")", *success->serial) : "None");
  // A command write that makes no progress for this long ends the command thread, so a helper
  // that stopped reading cannot hold up the drop.
  const timeval send_limit{1, 0};
  ::setsockopt(commands->fd(), SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
  try {
    return VitureDriverPtr(std::make_unique<VitureBridgeClient>(
        std::move(*child), std::move(*events), std::move(*commands), success->serial));
  } catch (const std::system_error& e) {
    return tl::unexpected(failure(std::string("Failed to spawn events thread: ") + e.what()));
  }
}

}  // namespace glasses_drivers::viture
