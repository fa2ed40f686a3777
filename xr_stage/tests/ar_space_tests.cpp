#include "xr_stage/ar_space.h"

#include <stdlib.h>
#include <unistd.h>
#include <optional>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/window/fake_backend.h"
#include "platform/fake/fake_monitors.h"
#include "shared/test_support/captured_stdout.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"
#include "xr/xr_group.h"
#include "xr_stage/ar_server.h"
#include "xr_stage/data/app_state.h"
#include "xr_stage/data/ar_space_device.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/stage_plugins/setup/setup.h"

namespace xr_stage::ar_space {
namespace {

namespace fs = std::filesystem;
using ar_driver_utils::ArDeviceType;
using common_kox::data::CliArgs;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
namespace device = ar_driver_utils::ar_device;

std::string short_name(const std::string& name) {
  const auto at = name.rfind("::");
  return at == std::string::npos ? name : name.substr(at + 2);
}

// The renderer's own plugins of an app, after the engine's mesh picking (the plugins the
// engine's builds add themselves are left out).
std::vector<std::string> own_plugins(const engine::app::App& app) {
  std::vector<std::string> out;
  for (const auto& n : app.plugin_names()) {
    const auto s = short_name(n);
    if (s == "MeshPickingPlugin" || (n.starts_with("xr_stage::") && !out.empty())) {
      out.push_back(s);
    }
  }
  return out;
}

std::vector<std::string> all_plugins(const engine::app::App& app) {
  std::vector<std::string> out;
  for (const auto& n : app.plugin_names()) out.push_back(short_name(n));
  return out;
}

const std::vector<std::string> kAlways = {"MeshPickingPlugin",
                                          "ResourceRegisterPlugin",
                                          "DiagnosticManagerPlugin",
                                          "SetupPlugin",
                                          "ImmersiveEnvironmentPlugin",
                                          "UiConnectorPlugin",
                                          "RenderingWindowManagerPlugin",
                                          "InputControllerPlugin",
                                          "GlassesManagerPlugin",
                                          "RecenterPlugin",
                                          "PopupPlugin",
                                          "GpuPanelMaterialPlugin",
                                          "GpuCapturePlugin",
                                          "HotkeyPlugin",
                                          "WindowsAppsPlugin",
                                          "LinuxAppLauncherPlugin"};

std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class ArSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    config_home_.emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
    env.storage_folder = [this] { return (dir_ / "storage").string(); };
    env.start_bridge = [this](BridgeRequest c) {
      started.push_back(std::move(c));
      return ar_bridge::ArBridge::idle();
    };
    env.window_backend = [this] {
      auto fake = std::make_shared<engine::window::FakeWindowBackend>();
      engine::window::Monitor m;
      m.name = "FAKE-1";
      m.physical_width = 1920;
      m.physical_height = 1080;
      fake->add_monitor(m, true);
      backend = fake;
      return fake;
    };
    env.headless_gpu = true;
    env.environment_variable = [this](const std::string& name) -> std::optional<std::string> {
      auto it = variables.find(name);
      return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    env.executable_folder = dir_ / "bin";
  }

  /// Assembles with these command-line words; returns the standard output of the assembly.
  std::string assemble(std::vector<std::string> words, std::optional<ArDeviceType> entry = {}) {
    words.insert(words.begin(), "xr_stage");
    auto args = data::parse_ar_space_args(words);
    EXPECT_TRUE(args.has_value());
    ::test_support::capture_stdout();
    assemble_ar_space_app(app, *args, std::move(entry), std::nullopt, env);
    // Only the plain prints: log records may share the stream when a logger writes there.
    std::istringstream captured(::test_support::captured_stdout());
    std::string out, line;
    static const std::regex record("^((TRACE|DEBUG|INFO|WARN|ERROR) )?\\[.*");
    while (std::getline(captured, line)) {
      if (!std::regex_match(line, record)) out += line + "\n";
    }
    return out;
  }

  test_support::TempFolder temp_;
  std::optional<test_support::ScopedEnv> config_home_;
  fs::path dir_;
  test_support::ScopedFacility<platform::MonitorFacility> facility_{
      platform::set_monitor_facility, std::make_shared<platform::FakeMonitorFacility>(
                                          platform::FakeMonitorFacility::standard_monitors())};
  Environment env;
  std::vector<BridgeRequest> started;
  std::map<std::string, std::string> variables;
  std::shared_ptr<engine::window::FakeWindowBackend> backend;
  engine::app::App app;
};

TEST_F(ArSpaceTest, a_plain_start_adds_the_fixed_plugins_in_order) {
  const auto out = assemble({});
  EXPECT_EQ(own_plugins(app), with(kAlways, {"ControllerUiPlugin", "ShutdownPlugin"}));
  const auto all = all_plugins(app);
  // The engine's group: no placeholder renderer, the render plugin at its place.
  EXPECT_THAT(
      std::vector<std::string>(all.begin(), all.begin() + 9),
      ElementsAre("TimePlugin", "TransformPlugin", "InputPlugin", "WindowPlugin", "AssetPlugin",
                  "RenderPlugin", "UiPlugin", "TextPlugin", "PipelinedRenderingPlugin"));
  EXPECT_EQ(out,
            "Backends: Some(Backends(DX12))\nGPU Power Preference: HighPerformance\n"
            "DXCompiler: Fxc\n");
  ASSERT_EQ(started.size(), 1u);  // no device anywhere: the bridge starts without one
  EXPECT_FALSE(started[0].device.has_value());
  EXPECT_TRUE(started[0].imu_filter.is<ar_driver_utils::imu_filter::Plain>());
  EXPECT_EQ(app.world().resource<engine::render::ClearColor>().color,
            engine::render::Color::rgba(0, 0, 0, 0));
  EXPECT_EQ(app.world().resource<data::RiRididArgs>().gpu_preference, "high");
  EXPECT_FALSE(app.world().has_resource<xr::OxrSessionConfig>());
}

TEST_F(ArSpaceTest, each_option_adds_its_plugins_in_their_places) {
  const auto out = assemble({"--web-engine-path", "/opt/web", "--show-debug-grid",
                             "--hand-tracking", "--imu-filter", "madgwick"});
  EXPECT_EQ(own_plugins(app), with(kAlways, {"AppLauncherPlugin", "WebWindowManagerPlugin",
                                             "WebviewRoundedMaterialPlugin", "BrowserPanelPlugin",
                                             "ControllerUiPlugin", "DebugGridPlugin",
                                             "PassthroughPlugin", "PassthroughHandTrackingPlugin",
                                             "HandGesturePlugin", "ShutdownPlugin"}));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].imu_filter,
            ar_driver_utils::ImuFilterType(ar_driver_utils::imu_filter::Madgwick{0.025}));
}

TEST_F(ArSpaceTest, passthrough_alone_adds_only_the_passthrough_plugin) {
  assemble({"--passthrough-mode"});
  EXPECT_EQ(own_plugins(app),
            with(kAlways, {"ControllerUiPlugin", "PassthroughPlugin", "ShutdownPlugin"}));
}

TEST_F(ArSpaceTest, openxr_takes_the_xr_group_an_idle_bridge_and_the_xr_controller) {
  const auto out =
      assemble({"--ar-device-type", "openxr", "--use-vulkan", "true", "--dxcompiler", "fxc"});
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(own_plugins(app), with(kAlways, {"OpenXrControllerPlugin", "ShutdownPlugin"}));
  const auto all = all_plugins(app);
  EXPECT_THAT(
      std::vector<std::string>(all.begin(), all.begin() + 21),
      ElementsAre("TimePlugin", "TransformPlugin", "InputPlugin", "WindowPlugin", "AssetPlugin",
                  "XrSessionPlugin", "OxrInitPlugin", "RenderPlugin", "UiPlugin", "TextPlugin",
                  "OxrEventsPlugin", "OxrReferenceSpacePlugin", "OxrRenderPlugin",
                  "HandTrackingPlugin", "XrCameraPlugin", "OxrActionAttachingPlugin",
                  "OxrActionBindingPlugin", "OxrActionSyncingPlugin", "OxrOverlayPlugin",
                  "OxrSpatialPlugin", "OxrSpacePatchingPlugin"));
  const auto& session = app.world().resource<xr::OxrSessionConfig>();
  EXPECT_EQ(session.blend_mode_preference,
            (std::vector<XrEnvironmentBlendMode>{XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND,
                                                 XR_ENVIRONMENT_BLEND_MODE_ADDITIVE,
                                                 XR_ENVIRONMENT_BLEND_MODE_OPAQUE}));
  EXPECT_FALSE(session.resolutions.has_value());
  // The GPU lines are printed all the same.
  EXPECT_EQ(out,
            "Backends: Some(Backends(VULKAN))\nGPU Power Preference: HighPerformance\n"
            "DXCompiler: StaticDxc\n");
  EXPECT_TRUE(app.world().resource<data::ArSpaceDevice>().is_openxr());
  EXPECT_TRUE(app.world().resource<CliArgs>().ar_device->is<device::OpenXR>());
  // No window and no camera of our own: the XR layer brings them.
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_TRUE(app.world().resource<data::AppState>().window_ready);
  EXPECT_FALSE(app.world().resource<data::AppState>().camera_entity.has_value());
  EXPECT_EQ(backend->only_window(), nullptr);
}

TEST_F(ArSpaceTest, native_3dof_in_the_start_record_gives_an_idle_bridge) {
  const auto out =
      assemble({"--json", R"({"monitor":null,"ar_device":"Xreal","fixed_row_column":null,
      "initial_rendering_monitors":[],"ar_space_display_setup":null,"immersive_assets":[],
      "use_native_3dof":true})"});
  EXPECT_TRUE(started.empty());
  EXPECT_THAT(out, ::testing::StartsWith("Parsed CLI Args: CliArgs { monitor: None, ar_device: "
                                         "Some(Xreal), "));
  EXPECT_EQ(own_plugins(app), with(kAlways, {"ControllerUiPlugin", "ShutdownPlugin"}));
}

TEST_F(ArSpaceTest, a_bad_start_record_is_reported_and_the_default_used) {
  const auto out = assemble({"--json", "{\"monitor\":"});
  EXPECT_THAT(out, ::testing::StartsWith("Failed to parse CLI Args: "));
  EXPECT_EQ(app.world().resource<CliArgs>(), CliArgs{});
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(ArSpaceTest, the_headless_ar_space_opens_its_window_and_camera_on_the_monitor) {
  assemble({});
  for (int i = 0; i < 8; ++i) app.update();
  ASSERT_NE(backend, nullptr);
  const auto* window = backend->only_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->spec.window.title, "OrvelXR RiRidid");
  EXPECT_TRUE(window->fullscreen);
  EXPECT_TRUE(app.world().resource<data::AppState>().camera_entity.has_value());
}

// The engine knows no platform switch: a faked platform hands it the platform's fake desktop.
TEST(PlatformWindowBackend, a_faked_platform_gives_a_desktop_of_its_fake_monitors) {
  test_support::ScopedEnv fake_platform("ORVELXR_PLATFORM", "fake");
  const auto monitors = platform_window_backend()->monitors();
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].monitor.name, "FAKE-1");
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].monitor.physical_width, 1920u);
  EXPECT_EQ(monitors[0].monitor.refresh_rate_millihertz, 60000u);
  EXPECT_EQ(monitors[1].monitor.name, "FAKE-2");
  EXPECT_FALSE(monitors[1].primary);
  EXPECT_EQ(monitors[1].monitor.physical_position, glm::ivec2(1920, 0));
}

TEST(GpuChoice, follows_the_command_line) {
  struct Case {
    std::optional<bool> vulkan;
    std::optional<std::string> preference;
    std::optional<std::string> compiler;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {std::nullopt,
       "high",
       std::nullopt,
       {"Backends: Some(Backends(DX12))", "GPU Power Preference: HighPerformance",
        "DXCompiler: Fxc"}},
      {false,
       "low",
       "DXC",
       {"Backends: Some(Backends(DX12))", "GPU Power Preference: LowPower",
        "DXCompiler: StaticDxc"}},
      {std::nullopt,
       "High",
       "dXc",
       {"Backends: Some(Backends(DX12))", "GPU Power Preference: HighPerformance",
        "DXCompiler: StaticDxc"}},
      {std::nullopt,
       "LOW",
       "",
       {"Backends: Some(Backends(DX12))", "GPU Power Preference: HighPerformance",
        "DXCompiler: Fxc"}},
      {true,
       "low",
       "fxc",
       {"Backends: Some(Backends(VULKAN))", "GPU Power Preference: LowPower",
        "DXCompiler: StaticDxc"}},
      {true,
       std::nullopt,
       "whatever",
       {"Backends: Some(Backends(VULKAN))", "GPU Power Preference: HighPerformance",
        "DXCompiler: StaticDxc"}},
  };
  for (const auto& c : cases) {
    data::RiRididArgs args;
    args.use_vulkan = c.vulkan;
    args.gpu_preference = c.preference;
    args.dxcompiler = c.compiler;
    EXPECT_EQ(gpu_lines(gpu_choice(args)), c.lines);
  }
}

TEST(SettleDevice, the_entry_then_the_option_then_the_record) {
  data::RiRididArgs args;
  args.ar_device_type = "xreal";
  CliArgs without;
  EXPECT_TRUE(settle_device(std::nullopt, args, without)->is<device::Xreal>());
  EXPECT_TRUE(without.ar_device->is<device::Xreal>());  // filled in

  CliArgs rokid;
  rokid.ar_device = ArDeviceType{device::Rokid{}};
  EXPECT_TRUE(settle_device(std::nullopt, args, rokid)->is<device::Xreal>());
  EXPECT_TRUE(rokid.ar_device->is<device::Rokid>());  // the record keeps its own

  EXPECT_TRUE(settle_device(ArDeviceType{device::Viture{}}, args, rokid)->is<device::Viture>());
  args.ar_device_type = "no such kind";
  EXPECT_TRUE(settle_device(std::nullopt, args, rokid)->is<device::Rokid>());
  CliArgs none;
  EXPECT_FALSE(settle_device(std::nullopt, data::RiRididArgs{}, none).has_value());
  EXPECT_FALSE(none.ar_device.has_value());
}

TEST_F(ArSpaceTest, the_browser_helper_is_the_option_then_the_variable_then_the_file_beside) {
  data::RiRididArgs args;
  EXPECT_EQ(browser_helper_path(args, env), std::nullopt);
  std::ofstream(dir_ / "bin" / "orvelxr_web_helper") << "";
  EXPECT_EQ(browser_helper_path(args, env), (dir_ / "bin" / "orvelxr_web_helper").string());
  variables["CEF_SUBPROCESS_PATH"] = "\xff\xfe";  // not text: skipped
  EXPECT_EQ(browser_helper_path(args, env), (dir_ / "bin" / "orvelxr_web_helper").string());
  variables["CEF_SUBPROCESS_PATH"] = "/env/helper";
  EXPECT_EQ(browser_helper_path(args, env), "/env/helper");
  args.subprocess_path = "/opt/helper";
  EXPECT_EQ(browser_helper_path(args, env), "/opt/helper");
}

TEST(ImuFilter, the_option_text_by_json_or_bare_name) {
  const auto filter = [](std::optional<std::string> text) {
    data::RiRididArgs args;
    args.imu_filter = std::move(text);
    return ar_server::parse_imu_filter(args);
  };
  using namespace ar_driver_utils::imu_filter;
  using ar_driver_utils::ImuFilterType;
  EXPECT_EQ(filter(std::nullopt), ImuFilterType(Plain{}));
  EXPECT_EQ(filter("madgwick"), ImuFilterType(Madgwick{0.025}));
  EXPECT_EQ(filter("Madgwick"), ImuFilterType(Plain{}));
  EXPECT_EQ(filter(R"( {"Madgwick":{"beta":0.5}} )"), ImuFilterType(Madgwick{0.5}));
  EXPECT_EQ(filter("fusion-ahrs "), ImuFilterType(Plain{}));
  EXPECT_EQ(filter("fusion-ahrs"), ImuFilterType(FusionAhrs{0.5f, 0.0f, 10.0f, 20.0f}));
  EXPECT_EQ(filter("mahony"), ImuFilterType(Mahony{0.5, 0.0}));
}

TEST(StartUpLine, shows_the_device_debug_text) {
  EXPECT_EQ(ar_server::start_up_line(std::nullopt), "Starting XrStage with AR device type: None");
  EXPECT_EQ(ar_server::start_up_line(ArDeviceType{device::VitureBle{}}),
            "Starting XrStage with AR device type: Some(VitureBle)");
  EXPECT_THAT(ar_server::start_up_line(ar_driver_utils::parse_ar_device_type("remote")),
              ::testing::MatchesRegex(
                  "Starting XrStage with AR device type: Some\\(Remote\\(\".+\"\\)\\)"));
}

}  // namespace
}  // namespace xr_stage::ar_space
