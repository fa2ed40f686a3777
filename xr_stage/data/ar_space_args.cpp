#include "xr_stage/data/ar_space_args.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

namespace xr_stage::data {
namespace {

constexpr std::string_view kProgram = "xr_stage";
constexpr std::string_view kVersion = "0.0.1";

// Long names that also reach "ar-device-type"; the help does not show them.
constexpr std::string_view kDeviceTypeAliases[] = {"ar_device", "ar-device", "ar_device_type"};
// Flags take no value, not even after "=" (the parser library would otherwise read one).
constexpr std::string_view kFlags[] = {"connect-ui",       "check-gpu",     "show-debug-grid",
                                       "passthrough-mode", "hand-tracking", "basic-mode"};

/// A usage error found before or after the parser library ran.
struct UsageError {
  std::string message;
};

std::string file_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.empty() ? std::string(kProgram) : std::string(name);
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// Decimal notation only. A sensitivity that is infinite or not a number would turn every head
// movement into a jump to the screen's edge, so those are refused like malformed numbers.
std::optional<float> parse_f32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> parse_bool(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

CLI::Validator bool_check() {
  return CLI::Validator(
      [](std::string& v) -> std::string {
        return parse_bool(v) ? "" : fmt::format("invalid value '{}': expected true or false", v);
      },
      "");
}

CLI::Validator unsigned_check(std::uint64_t max) {
  return CLI::Validator(
      [max](std::string& v) -> std::string {
        return parse_unsigned(v, max)
                   ? ""
                   : fmt::format("invalid value '{}': expected an integer from 0 to {}", v, max);
      },
      "");
}

CLI::Validator float_check() {
  return CLI::Validator(
      [](std::string& v) -> std::string {
        return parse_f32(v) ? "" : fmt::format("invalid value '{}': expected a finite number", v);
      },
      "");
}

/// One option with a value, kept as text until the whole line has parsed.
struct Valued {
  std::string text;
  CLI::Option* option = nullptr;

  std::optional<std::string> get() const {
    return option && option->count() > 0 ? std::optional<std::string>(text) : std::nullopt;
  }
};

CLI::Option* add_valued(CLI::App& app, Valued& slot, const std::string& names,
                        const std::string& value_name, const std::string& help) {
  slot.option = app.add_option(names, slot.text, help)
                    ->type_name(value_name)
                    ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
                    ->allow_extra_args(false);
  return slot.option;
}

CLI::Option* add_flag(CLI::App& app, bool& slot, const std::string& names,
                      const std::string& help) {
  return app.add_flag(names, slot, help)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

/// Hidden aliases become the main name; a flag with a value attached is refused.
tl::expected<std::vector<std::string>, UsageError> normalise(std::span<const std::string> args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const auto& arg : args) {
    if (!valid_utf8(arg)) {
      return tl::unexpected(UsageError{"invalid UTF-8 was detected in one or more arguments"});
    }
    std::string a = arg;
    if (a.starts_with("--")) {
      // A copy: `a` may be replaced below while the name is still compared.
      const std::string body = a.substr(2);
      const auto eq = body.find('=');
      const std::string_view name = std::string_view(body).substr(0, eq);
      for (auto alias : kDeviceTypeAliases) {
        if (name == alias) {
          a = "--ar-device-type" + (eq == std::string::npos ? std::string() : body.substr(eq));
          break;
        }
      }
      for (auto flag : kFlags) {
        if (name == flag && eq != std::string_view::npos) {
          return tl::unexpected(UsageError{
              fmt::format("unexpected value '{}' for '--{}' found; no more were expected",
                          body.substr(eq + 1), flag)});
        }
      }
    }
    out.push_back(std::move(a));
  }
  return out;
}

std::string usage_text(CLI::App& app, const std::string& program, std::string_view message) {
  CLI::Formatter formatter;
  return fmt::format("error: {}\n\n{}\nFor more information, try '--help'.\n", message,
                     formatter.make_usage(&app, program));
}

struct NetworkSlots {
  Valued host, port;
};

void add_network_options(CLI::App& sub, NetworkSlots& slots) {
  add_valued(sub, slots.host, "--host", "HOST", "")->default_str("127.0.0.1");
  add_valued(sub, slots.port, "--port", "PORT", "")
      ->default_str("4242")
      ->check(unsigned_check(std::numeric_limits<std::uint16_t>::max()));
}

NetworkConfig network_config(const NetworkSlots& slots) {
  NetworkConfig config;
  if (auto host = slots.host.get()) config.host = *host;
  if (auto port = slots.port.get()) {
    config.port = static_cast<std::uint16_t>(*parse_unsigned(*port, UINT16_MAX));
  }
  return config;
}

}  // namespace

tl::expected<RiRididArgs, ArgsExit> parse_ar_space_args(std::span<const std::string> args) {
  const std::string program = file_name(args.empty() ? std::string_view(kProgram) : args[0]);
  CLI::App app("", program);
  app.set_version_flag("-V,--version", fmt::format("{} {}", kProgram, kVersion), "Print version");
  app.set_help_flag("-h,--help", "Print help");
  app.require_subcommand(0, 1);

  RiRididArgs out;
  Valued json, monitor_index, use_vulkan, gpu_preference, dxcompiler, ar_device_type, imu_filter,
      passthrough_camera_id, glasses_config, riridid_assets, web_engine_path, main_bundle_path,
      subprocess_path;

  add_flag(app, out.connect_ui, "-c,--connect-ui", "");
  add_valued(app, json, "-j,--json", "JSON", "");
  add_valued(app, monitor_index, "-m,--monitor-index", "MONITOR_INDEX", "")
      ->default_str("0")
      ->check(unsigned_check(UINT32_MAX));
  add_valued(app, use_vulkan, "-u,--use-vulkan", "USE_VULKAN", "Use Vulkan backend")
      ->check(bool_check());
  add_valued(app, gpu_preference, "-g,--gpu-preference", "GPU_PREFERENCE",
             "GPU preference: high, low")
      ->default_str("high");
  add_valued(app, dxcompiler, "--dxcompiler", "DXCOMPILER",
             "DXCompiler for windows dx12: dxc, fxc");
  add_valued(app, ar_device_type, "--ar-device-type", "AR_DEVICE_TYPE", "AR device type");
  add_flag(app, out.check_gpu, "--check-gpu", "");
  add_valued(app, imu_filter, "--imu-filter", "IMU_FILTER",
             "IMU filter type: plain, madgwick, mahony, fusion-ahrs");
  add_flag(app, out.show_debug_grid, "--show-debug-grid", "");
  add_flag(app, out.passthrough_mode, "--passthrough-mode", "Enable camera passthrough mode");
  add_flag(app, out.hand_tracking, "--hand-tracking", "Enable hand tracking");
  add_valued(app, passthrough_camera_id, "--passthrough-camera-id", "PASSTHROUGH_CAMERA_ID",
             "Camera index to use for passthrough mode")
      ->check(unsigned_check(UINT32_MAX));
  add_valued(app, glasses_config, "--glasses-config", "GLASSES_CONFIG", "Glasses config JSON");
  add_valued(app, riridid_assets, "--riridid-assets", "RIRIDID_ASSETS",
             "Path to riridid_assets directory");
  add_flag(app, out.basic_mode, "--basic-mode", "Basic Mode: hides the in-app controls menu icon");
  add_valued(app, web_engine_path, "--web-engine-path", "WEB_ENGINE_PATH",
             "Path to Orvel Web Engine directory (enables WebApps if set)");
  add_valued(app, main_bundle_path, "--main-bundle-path", "MAIN_BUNDLE_PATH",
             "Path to main macOS application bundle");
  add_valued(app, subprocess_path, "--subprocess-path", "SUBPROCESS_PATH",
             "Path to CEF helper subprocess binary");

  auto* osd = app.add_subcommand("osd-controls", "");
  auto* mouse = app.add_subcommand("mouse", "");
  Valued sensitivity, use_hid_driver, invert;
  add_valued(*mouse, sensitivity, "--sensitivity", "SENSITIVITY", "")
      ->default_str("2000.0")
      ->check(float_check());
  add_valued(*mouse, use_hid_driver, "--use-hid-driver", "USE_HID_DRIVER", "")
      ->default_str("false")
      ->check(bool_check());
  add_valued(*mouse, invert, "--invert", "INVERT", "")->default_str("false")->check(bool_check());
  auto* udp = app.add_subcommand("udp", "");
  auto* web_socket = app.add_subcommand("web-socket", "");
  auto* monado = app.add_subcommand("monado", "");
  NetworkSlots udp_slots, web_socket_slots, monado_slots;
  add_network_options(*udp, udp_slots);
  add_network_options(*web_socket, web_socket_slots);
  add_network_options(*monado, monado_slots);
  auto* help = app.add_subcommand("help", "Print this message or the help of the given subcommand");
  std::vector<std::string> help_topics;
  help->add_option("SUBCOMMAND", help_topics, "");

  auto normalised = normalise(args.empty() ? std::span<const std::string>() : args.subspan(1));
  if (!normalised)
    return tl::unexpected(ArgsExit{2, {}, usage_text(app, program, normalised.error().message)});
  // The parser library takes the arguments last to first.
  std::vector<std::string> reversed(normalised->rbegin(), normalised->rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return tl::unexpected(ArgsExit{0, app.help(), {}});
  } catch (const CLI::CallForAllHelp&) {
    return tl::unexpected(ArgsExit{0, app.help("", CLI::AppFormatMode::All), {}});
  } catch (const CLI::CallForVersion& e) {
    return tl::unexpected(ArgsExit{0, std::string(e.what()) + "\n", {}});
  } catch (const CLI::ParseError& e) {
    return tl::unexpected(ArgsExit{2, {}, usage_text(app, program, e.what())});
  }

  if (help->parsed()) {
    if (help_topics.empty()) {
      return tl::unexpected(ArgsExit{0, app.get_formatter()->make_help(&app, program, {}), {}});
    }
    CLI::App* topic = nullptr;
    for (auto* sub : app.get_subcommands({})) {
      if (sub->get_name() == help_topics.front() && sub != help) topic = sub;
    }
    if (!topic || help_topics.size() > 1) {
      return tl::unexpected(
          ArgsExit{2,
                   {},
                   usage_text(app, program,
                              fmt::format("unrecognized subcommand '{}'", help_topics.back()))});
    }
    return tl::unexpected(ArgsExit{0, topic->help(program), {}});
  }

  out.json = json.get();
  if (auto v = monitor_index.get()) {
    out.monitor_index = static_cast<std::uint32_t>(*parse_unsigned(*v, UINT32_MAX));
  }
  if (auto v = use_vulkan.get()) out.use_vulkan = parse_bool(*v);
  if (auto v = gpu_preference.get()) out.gpu_preference = *v;
  out.dxcompiler = dxcompiler.get();
  out.ar_device_type = ar_device_type.get();
  out.imu_filter = imu_filter.get();
  if (auto v = passthrough_camera_id.get()) {
    out.passthrough_camera_id = static_cast<std::uint32_t>(*parse_unsigned(*v, UINT32_MAX));
  }
  out.glasses_config = glasses_config.get();
  out.riridid_assets = riridid_assets.get();
  out.web_engine_path = web_engine_path.get();
  out.main_bundle_path = main_bundle_path.get();
  out.subprocess_path = subprocess_path.get();

  if (osd->parsed()) {
    out.command = ServerCommand{server_command::OsdControls{}};
  } else if (mouse->parsed()) {
    server_command::Mouse m;
    if (auto v = sensitivity.get()) m.sensitivity = *parse_f32(*v);
    if (auto v = use_hid_driver.get()) m.use_hid_driver = *parse_bool(*v);
    if (auto v = invert.get()) m.invert = *parse_bool(*v);
    out.command = ServerCommand{m};
  } else if (udp->parsed()) {
    out.command = ServerCommand{server_command::Udp{network_config(udp_slots)}};
  } else if (web_socket->parsed()) {
    out.command = ServerCommand{server_command::WebSocket{network_config(web_socket_slots)}};
  } else if (monado->parsed()) {
    out.command = ServerCommand{server_command::Monado{network_config(monado_slots)}};
  }
  return out;
}

RiRididArgs parse_ar_space_args_or_exit(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  auto parsed = parse_ar_space_args(args);
  if (parsed) return std::move(*parsed);
  std::fputs(parsed.error().out.c_str(), stdout);
  std::fputs(parsed.error().err.c_str(), stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(parsed.error().status);
}

}  // namespace xr_stage::data
