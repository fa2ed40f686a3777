#pragma once
// The renderer's command line: every start option of `xr_stage`, and the subcommand that turns
// it into a headless server. Options come from the command line only, never from the
// environment.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "shared/common_kox/json/schema.h"

namespace xr_stage::data {

/// Where a server mode sends its poses, or listens.
struct NetworkConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 4242;

  static auto json_schema() {
    namespace json = common_kox::json;
    return json::record("NetworkConfig", json::field("host", &NetworkConfig::host),
                        json::field("port", &NetworkConfig::port));
  }
  bool operator==(const NetworkConfig&) const = default;
};

namespace server_command {
/// On-screen controls only: no pose is forwarded.
ORVELXR_JSON_UNIT_VARIANT(OsdControls)
/// Head rotation becomes mouse motion.
struct Mouse {
  float sensitivity = 2000.0f;
  bool use_hid_driver = false;
  bool invert = false;
  static auto json_variant() {
    namespace json = common_kox::json;
    return json::struct_variant("Mouse", json::field("sensitivity", &Mouse::sensitivity),
                                json::field("use_hid_driver", &Mouse::use_hid_driver),
                                json::field("invert", &Mouse::invert));
  }
  bool operator==(const Mouse&) const = default;
};
#define ORVELXR_NETWORK_COMMAND(Name)                                               \
  struct Name {                                                                     \
    NetworkConfig network_config;                                                   \
    static auto json_variant() {                                                    \
      return common_kox::json::struct_variant(                                      \
          #Name, common_kox::json::field("network_config", &Name::network_config)); \
    }                                                                               \
    bool operator==(const Name&) const = default;                                   \
  };
/// OpenTrack UDP pose packets.
ORVELXR_NETWORK_COMMAND(Udp)
/// A WebSocket control server.
ORVELXR_NETWORK_COMMAND(WebSocket)
/// Monado remote pose packets.
ORVELXR_NETWORK_COMMAND(Monado)
#undef ORVELXR_NETWORK_COMMAND
}  // namespace server_command

/// The headless server mode a subcommand selects, with its settings.
struct ServerCommand
    : common_kox::json::VariantEnum<server_command::OsdControls, server_command::Mouse,
                                    server_command::Udp, server_command::WebSocket,
                                    server_command::Monado> {
  using VariantEnum::VariantEnum;
  static constexpr std::string_view json_name = "ServerCommand";
};

/// The parsed command line. Texts are kept exactly as given; their readers check them.
struct RiRididArgs {
  bool connect_ui = false;
  std::optional<std::string> json;
  std::uint32_t monitor_index = 0;
  std::optional<bool> use_vulkan;
  std::optional<std::string> gpu_preference = std::string("high");
  std::optional<std::string> dxcompiler;
  std::optional<std::string> ar_device_type;
  bool check_gpu = false;
  std::optional<std::string> imu_filter;
  bool show_debug_grid = false;
  bool passthrough_mode = false;
  bool hand_tracking = false;
  std::optional<std::uint32_t> passthrough_camera_id;
  std::optional<std::string> glasses_config;
  std::optional<std::string> riridid_assets;
  bool basic_mode = false;
  std::optional<std::string> web_engine_path;
  std::optional<std::string> main_bundle_path;
  std::optional<std::string> subprocess_path;
  /// None: the AR space.
  std::optional<ServerCommand> command;

  bool operator==(const RiRididArgs&) const = default;
};

/// How parsing ended without a record: a usage error (status 2, message on `err`), or a help or
/// version request (status 0, text on `out`).
struct ArgsExit {
  int status = 0;
  std::string out;
  std::string err;
};

/// Parses the process arguments; the first is the program path, whose file name the usage texts
/// show.
tl::expected<RiRididArgs, ArgsExit> parse_ar_space_args(std::span<const std::string> args);

/// For the entry: the record, or the texts printed and the process ended with their status.
RiRididArgs parse_ar_space_args_or_exit(int argc, char** argv);

}  // namespace xr_stage::data
