#include "xr_stage/ar_server.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "engine/app/frame_wake.h"
#include "engine/default_plugins/default_plugins.h"
#include "glasses/glasses_drivers/glasses_opening.h"
#include "platform/browser_engine.h"
#include "platform/process_limits.h"
#include "platform/signals.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/json/debug_text.h"
#include "shared/common_kox/logging/level_filter.h"
#include "shared/common_kox/logging/logging.h"
#include "shared/common_kox/storage_manager.h"
#include "xr_stage/ar_server_plugins/cli_command_handler.h"
#include "xr_stage/ar_server_plugins/own_source_check.h"
#include "xr_stage/ar_server_plugins/server_glasses_manager.h"
#include "xr_stage/ar_server_plugins/server_monado.h"
#include "xr_stage/ar_server_plugins/server_mouse_handler.h"
#include "xr_stage/ar_server_plugins/server_udp_handler.h"
#include "xr_stage/ar_server_plugins/server_websocket_handler.h"
#include "xr_stage/ar_space.h"
#include "xr_stage/data/check_gpu.h"
#include "xr_stage/module_logger.h"
#include "xr_stage/stage_plugins/resource_register.h"
#include "xr_stage/stage_plugins/shutdown.h"
#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"

namespace xr_stage::ar_server {
namespace {

using ar_driver_utils::ArDeviceType;
using ar_driver_utils::ImuFilterType;
namespace sp = stage_plugins;
namespace asp = ar_server_plugins;

// Between frames the server mode sleeps until the bridge queues an event, so a pose goes out as
// soon as it arrives; it sleeps no longer than this, for what comes without a wake-up (commands,
// timers). An unpaced loop would keep one core busy for nothing.
constexpr std::chrono::milliseconds kServerLongestIdle{1};

const auto& log() { return module_logger<"xr_stage::ar_server">(); }

// One record a line on standard output: "INFO [module::path] message".
class ServerLogSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit ServerLogSink(common_kox::logging::LevelFilter filter) : filter_(std::move(filter)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string_view name(msg.logger_name.data(), msg.logger_name.size());
    if (!filter_.passes(name, msg.level)) return;
    static constexpr const char* names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "ERROR", ""};
    common_kox::write_console(
        fmt::format("{} [{}] {}\n", names[msg.level], name,
                    std::string_view(msg.payload.data(), msg.payload.size())));
  }
  // The console writes on its own; a log call never waits for standard output.
  void flush_() override {}

 private:
  common_kox::logging::LevelFilter filter_;
};

// The Remote source and the udp sender have defaults that meet on one loopback port; the server
// would then read its own output back as head motion.
void warn_if_sender_feeds_source(const data::RiRididArgs& args,
                                 const std::optional<ArDeviceType>& device) {
  const auto* remote = device ? std::get_if<ar_driver_utils::ar_device::Remote>(&*device) : nullptr;
  const auto* udp = args.command ? std::get_if<data::server_command::Udp>(&*args.command) : nullptr;
  if (!remote || !udp) return;
  const auto& listen = remote->address;
  const auto& target = udp->network_config;
  if (asp::sender_reaches_source(listen, target.host, target.port)) {
    log()->warn(
        "the udp target {}:{} is the address the Remote source listens on ({}): the server would "
        "read its own output back; give udp another --port or the Remote source another address",
        target.host, target.port, listen);
  }
}

}  // namespace

ImuFilterType parse_imu_filter(const data::RiRididArgs& args) {
  if (!args.imu_filter) return ar_driver_utils::imu_filter::Plain{};
  if (auto filter = ar_driver_utils::imu_filter_from_option(*args.imu_filter)) return *filter;
  log()->warn("unknown IMU filter \"{}\"; using Plain", *args.imu_filter);
  return ar_driver_utils::imu_filter::Plain{};
}

std::optional<ArDeviceType> device_from_option(std::string_view text) {
  auto device = ar_driver_utils::parse_ar_device_type(text);
  if (!device) {
    log()->warn(
        "unknown AR device type \"{}\"; using none. Accepted: a JSON value such as "
        "'\"Xreal\"', '\"Virtual\"' or '{{\"Remote\":\"127.0.0.1:4242\"}}', or one of the "
        "names {}",
        text, fmt::join(ar_driver_utils::ar_device_type_names(), ", "));
  }
  return device;
}

std::string start_up_line(const std::optional<ArDeviceType>& device) {
  return "Starting XrStage with AR device type: " + common_kox::json::debug_text(device);
}

ServerEnvironment default_server_environment() {
  ServerEnvironment env;
  env.connected_glasses = [] { return glasses_drivers::list_connected_glasses().wait(); };
  env.storage_folder = common_kox::storage_manager::base_storage_directory_or_stop;
  env.start_bridge = ar_space::start_bridge;
  return env;
}

void install_server_logger() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto filter = common_kox::logging::environment_filter().value_or(
        common_kox::logging::LevelFilter{spdlog::level::debug,
                                         {{"libusb", spdlog::level::off},
                                          {"naga", spdlog::level::off},
                                          {"engine", spdlog::level::off}}});
    auto sink = std::make_shared<ServerLogSink>(std::move(filter));
    common_kox::logging::sinks().set_sinks({sink});
    // Every record reaches the sink, which applies the filter by module.
    spdlog::set_level(spdlog::level::trace);
  });
}

void assemble_server_app(engine::app::App& app, const data::RiRididArgs& args,
                         ar_bridge::ArBridge bridge) {
  const engine::app::FrameWake wake;
  bridge.events().on_arrival(wake.notifier());
  app.insert_resource(std::move(bridge));
  app.insert_resource(args);
  app.insert_resource(wake);
  app.add_plugins(engine::default_plugins::MinimalPlugins{}.set(
                      engine::app::ScheduleRunnerPlugin::run_loop_woken(kServerLongestIdle)),
                  sp::ResourceRegisterPlugin{}, sp::ui_connector::UiConnectorPlugin{},
                  asp::ServerGlassesManager{}, sp::ShutdownPlugin{});
  std::visit(
      [&](const auto& command) {
        using namespace data::server_command;
        using C = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<C, Udp>) {
          app.add_plugins(asp::ServerUdpHandler(command.network_config));
        } else if constexpr (std::is_same_v<C, Mouse>) {
          app.add_plugins(
              asp::ServerMouseHandler(command.sensitivity, command.invert, command.use_hid_driver));
        } else if constexpr (std::is_same_v<C, WebSocket>) {
          app.add_plugins(asp::ServerWebSocketHandler(command.network_config));
        } else if constexpr (std::is_same_v<C, Monado>) {
          app.add_plugins(asp::ServerMonado(command.network_config));
        }
      },
      static_cast<const data::ServerCommand::variant&>(*args.command));
  if (!args.connect_ui) app.add_plugins(asp::CliCommandHandlerPlugin{});
}

engine::app::AppExit run_server(const data::RiRididArgs& args,
                                const std::optional<ArDeviceType>& device,
                                std::optional<ar_driver_utils::GlassesConfig> glasses_config,
                                const ServerEnvironment& env) {
  install_server_logger();
  if (device && device->is<ar_driver_utils::ar_device::Remote>()) {
    log()->info("Running ArServer: Remote");
    warn_if_sender_feeds_source(args, device);
  } else if (env.connected_glasses().empty()) {
    common_kox::print_line("No glasses connected");
    return engine::app::AppExit::error();
  }
  auto bridge = env.start_bridge(
      {std::move(glasses_config), device, env.storage_folder(), parse_imu_filter(args)});
  log()->info("Running ArServer: {}", common_kox::json::debug_text(*args.command));
  engine::app::App app;
  assemble_server_app(app, args, std::move(bridge));
  return app.run();
}

int run_main(int argc, char** argv) {
  const data::RiRididArgs args = data::parse_ar_space_args_or_exit(argc, argv);
  // The AR space logs to standard error at info and up unless "ORVELXR_LOG" says otherwise;
  // the server modes set up their own output.
  if (!args.command) {
    if (auto filter = common_kox::logging::environment_filter()) {
      common_kox::logging::filter_records(std::move(*filter));
    }
  }
  if (args.check_gpu) data::run_gpu_check();

  if (args.web_engine_path) {
    auto engine = platform::browser_engine(*args.web_engine_path);
    const auto helper = engine->execute_process(std::span<char* const>(argv, argc));
    if (!helper) {
      std::fprintf(stderr, "Failed to load the web engine from %s: %s\n",
                   args.web_engine_path->c_str(), helper.error().text.c_str());
      return 1;
    }
    if (*helper >= 0) return *helper;  // this process was one of the engine's helpers
  }

  // Taken before either mode builds its app, so that an interrupt during start-up still ends
  // the run through the orderly exit of its first frame.
  (void)platform::install_stop_signal_handler(stage_plugins::raise_exit_signal);
  // A reader of standard output that goes away must not end the renderer; and idle peers on
  // the network port must not leave it without a descriptor for a settings save.
  (void)platform::ignore_broken_pipe();
  if (auto limit = platform::raise_descriptor_limit(); !limit) {
    log()->warn("{}", limit.error().text);
  }

  std::optional<ArDeviceType> device;
  if (args.ar_device_type) device = device_from_option(*args.ar_device_type);
  common_kox::print_line(start_up_line(device));

  std::optional<ar_driver_utils::GlassesConfig> glasses_config;
  if (args.glasses_config) {
    if (auto config = ar_driver_utils::GlassesConfig::from_json(*args.glasses_config)) {
      glasses_config = std::move(*config);
    } else {
      log()->warn("ignoring the glasses configuration: {}", config.error().text);
    }
  }

  if (!args.command) {
    const auto exit = ar_space::build_ar_space_app(args, device, std::move(glasses_config));
    return exit.is_success() ? 0 : exit.code;
  }
  // A plugin that could not start (a host that is no address, no input injector) or no glasses
  // to serve end the run with an error; that must not read as success to whoever started it.
  return run_server(args, device, std::move(glasses_config), default_server_environment()).code;
}

}  // namespace xr_stage::ar_server
