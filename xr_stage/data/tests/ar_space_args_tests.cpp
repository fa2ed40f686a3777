#include "xr_stage/data/ar_space_args.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/common_kox/json/debug_text.h"

namespace xr_stage::data {
namespace {

using ::testing::HasSubstr;

tl::expected<RiRididArgs, ArgsExit> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "/opt/orvelxr/bin/xr_stage");
  return parse_ar_space_args(args);
}

RiRididArgs parsed(std::vector<std::string> args) {
  auto r = parse(args);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().err);
  return r ? *r : RiRididArgs{};
}

TEST(ArSpaceArgs, no_arguments_is_the_ar_space_with_defaults) {
  const auto a = parsed({});
  RiRididArgs expected;
  expected.gpu_preference = "high";
  EXPECT_EQ(a, expected);
  EXPECT_FALSE(a.command.has_value());
  EXPECT_EQ(a.monitor_index, 0u);
  EXPECT_FALSE(a.use_vulkan.has_value());
}

TEST(ArSpaceArgs, the_ui_command_line_fills_every_field) {
  const auto a = parsed({"--connect-ui",
                         "--riridid-assets",
                         "/assets",
                         "--glasses-config",
                         R"({"viture":null})",
                         "--use-vulkan",
                         "false",
                         "--dxcompiler",
                         "dxc",
                         "--gpu-preference",
                         "low",
                         "--json",
                         R"({"monitor":null})",
                         "--ar-device-type",
                         "xreal",
                         "--imu-filter",
                         "madgwick",
                         "--web-engine-path",
                         "/cef",
                         "--passthrough-mode",
                         "--hand-tracking",
                         "--basic-mode",
                         "--passthrough-camera-id",
                         "3",
                         "--main-bundle-path",
                         "/b",
                         "--subprocess-path",
                         "/s",
                         "--show-debug-grid",
                         "--check-gpu",
                         "--monitor-index=2"});
  EXPECT_TRUE(a.connect_ui);
  EXPECT_EQ(a.riridid_assets, "/assets");
  EXPECT_EQ(a.glasses_config, R"({"viture":null})");
  EXPECT_EQ(a.use_vulkan, std::optional<bool>(false));
  EXPECT_EQ(a.dxcompiler, "dxc");
  EXPECT_EQ(a.gpu_preference, "low");
  EXPECT_EQ(a.json, R"({"monitor":null})");
  EXPECT_EQ(a.ar_device_type, "xreal");
  EXPECT_EQ(a.imu_filter, "madgwick");
  EXPECT_EQ(a.web_engine_path, "/cef");
  EXPECT_TRUE(a.passthrough_mode && a.hand_tracking && a.basic_mode && a.show_debug_grid &&
              a.check_gpu);
  EXPECT_EQ(a.passthrough_camera_id, std::optional<std::uint32_t>(3));
  EXPECT_EQ(a.main_bundle_path, "/b");
  EXPECT_EQ(a.subprocess_path, "/s");
  EXPECT_EQ(a.monitor_index, 2u);
}

TEST(ArSpaceArgs, short_forms_and_hidden_device_names) {
  const auto a = parsed({"-c", "-j", "{}", "-m", "4294967295", "-u", "true", "-g", "High"});
  EXPECT_TRUE(a.connect_ui);
  EXPECT_EQ(a.json, "{}");
  EXPECT_EQ(a.monitor_index, 4294967295u);
  EXPECT_EQ(a.use_vulkan, std::optional<bool>(true));
  EXPECT_EQ(a.gpu_preference, "High");  // read later; any text passes here
  for (std::string name : {"--ar_device", "--ar-device", "--ar_device_type", "--ar-device-type"}) {
    EXPECT_EQ(parsed({name, "rokid"}).ar_device_type, "rokid") << name;
    EXPECT_EQ(parsed({name + "=viture"}).ar_device_type, "viture") << name;
  }
  // Texts are kept exactly, blanks included.
  EXPECT_EQ(parsed({"--imu-filter", "fusion-ahrs "}).imu_filter, "fusion-ahrs ");
}

TEST(ArSpaceArgs, subcommands_take_their_defaults) {
  using namespace server_command;
  EXPECT_EQ(parsed({"osd-controls"}).command, ServerCommand{OsdControls{}});
  EXPECT_EQ(parsed({"mouse"}).command, ServerCommand(Mouse{2000.0f, false, false}));
  EXPECT_EQ(
      parsed({"mouse", "--sensitivity", "12.5", "--invert", "true", "--use-hid-driver", "true"})
          .command,
      ServerCommand(Mouse{12.5f, true, true}));
  EXPECT_EQ(parsed({"udp"}).command, ServerCommand(Udp{{"127.0.0.1", 4242}}));
  EXPECT_EQ(parsed({"web-socket", "--host", "0.0.0.0", "--port", "65535"}).command,
            ServerCommand(WebSocket{{"0.0.0.0", 65535}}));
  EXPECT_EQ(parsed({"monado", "--port=0"}).command, ServerCommand(Monado{{"127.0.0.1", 0}}));
  const auto a = parsed({"--connect-ui", "--ar-device-type", "remote", "udp", "--port", "5000"});
  EXPECT_TRUE(a.connect_ui);
  EXPECT_EQ(a.command, ServerCommand(Udp{{"127.0.0.1", 5000}}));
}

TEST(ArSpaceArgs, server_command_debug_text) {
  using namespace server_command;
  EXPECT_EQ(common_kox::json::debug_text(ServerCommand(Mouse{})),
            "Mouse { sensitivity: 2000.0, use_hid_driver: false, invert: false }");
  EXPECT_EQ(common_kox::json::debug_text(ServerCommand(Udp{})),
            R"(Udp { network_config: NetworkConfig { host: "127.0.0.1", port: 4242 } })");
  EXPECT_EQ(common_kox::json::debug_text(ServerCommand(OsdControls{})), "OsdControls");
  EXPECT_EQ(common_kox::json::debug_text(ServerCommand(WebSocket{})).substr(0, 12), "WebSocket { ");
}

TEST(ArSpaceArgs, usage_errors_exit_2_with_the_usage_on_stderr) {
  const std::vector<std::vector<std::string>> cases = {
      {"--use-vulkan"},
      {"--use-vulkan", "yes"},
      {"--use-vulkan", "True"},
      {"--connect-ui=true"},
      {"--check-gpu=false"},
      {"--monitor-index", "-1"},
      {"--monitor-index", "4294967296"},
      {"--monitor-index", "1.5"},
      {"--passthrough-camera-id", "x"},
      {"udp", "--port", "65536"},
      {"mouse", "--invert"},
      {"mouse", "--invert", "1"},
      {"mouse", "--sensitivity", "fast"},
      {"mouse", "--sensitivity", "nan"},
      {"--json", "a", "--json", "b"},
      {"-c", "-c"},
      {"--bogus"},
      {"stray"},
      {"udp", "--connect-ui"},
      {"udp", "extra"},
      {"help", "nothing"},
      {"--json", std::string("\xff\xfe")},
  };
  for (const auto& args : cases) {
    const auto r = parse(args);
    ASSERT_FALSE(r.has_value()) << args.front();
    EXPECT_EQ(r.error().status, 2) << args.front();
    EXPECT_TRUE(r.error().out.empty());
    EXPECT_THAT(r.error().err, HasSubstr("Usage: xr_stage")) << args.front();
    EXPECT_THAT(r.error().err, HasSubstr("error: ")) << args.front();
  }
}

TEST(ArSpaceArgs, help_and_version_print_to_stdout_and_exit_0) {
  const auto version = parse({"-V"});
  ASSERT_FALSE(version.has_value());
  EXPECT_EQ(version.error().status, 0);
  EXPECT_EQ(version.error().out, "xr_stage 0.0.1\n");
  EXPECT_EQ(parse({"--version"}).error().out, "xr_stage 0.0.1\n");

  const auto help = parse({"--help"});
  ASSERT_FALSE(help.has_value());
  EXPECT_EQ(help.error().status, 0);
  EXPECT_TRUE(help.error().err.empty());
  for (const char* text :
       {"--connect-ui", "MONITOR_INDEX", "Use Vulkan backend", "GPU preference: high, low",
        "Enable hand tracking", "web-socket", "Path to CEF helper subprocess binary"}) {
    EXPECT_THAT(help.error().out, HasSubstr(text));
  }
  EXPECT_THAT(help.error().out, ::testing::Not(HasSubstr("ar_device_type")));
  EXPECT_EQ(parse({"help"}).error().out, help.error().out);

  const auto mouse_help = parse({"help", "mouse"});
  ASSERT_FALSE(mouse_help.has_value());
  EXPECT_EQ(mouse_help.error().status, 0);
  EXPECT_THAT(mouse_help.error().out, HasSubstr("SENSITIVITY"));
  EXPECT_EQ(parse({"mouse", "-h"}).error().out, mouse_help.error().out);
}

}  // namespace
}  // namespace xr_stage::data
