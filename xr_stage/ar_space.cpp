#include "xr_stage/ar_space.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include <fmt/format.h>

#include "engine/default_plugins/default_plugins.h"
#include "engine/picking/picking_plugin.h"
#include "engine/render/camera.h"
#include "engine/render/render_plugin.h"
#include "engine/ui/ui.h"
#include "engine/window/fake_backend.h"
#include "engine/window/frame_pacing.h"
#include "engine/window/window_plugin.h"
#include "platform/desktop_windows.h"
#include "platform/monitors.h"
#include "platform/platform.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/console.h"
#include "shared/common_kox/json/debug_text.h"
#include "shared/common_kox/numeric.h"
#include "shared/common_kox/storage_manager.h"
#include "xr/xr_group.h"
#include "xr_stage/ar_server.h"
#include "xr_stage/controller_ui/controller_ui.h"
#include "xr_stage/data/ar_space_device.h"
#include "xr_stage/data/gpu_panel_material.h"
#include "xr_stage/gpu_capture/gpu_capture.h"
#include "xr_stage/module_logger.h"
#include "xr_stage/stage_plugins/app_launcher/app_launcher.h"
#include "xr_stage/stage_plugins/browser_panel/browser_panel.h"
#include "xr_stage/stage_plugins/debug_grid.h"
#include "xr_stage/stage_plugins/diagonstic_manager/diagonstic_manager.h"
#include "xr_stage/stage_plugins/glasses_manager.h"
#include "xr_stage/stage_plugins/hand_gesture/hand_gesture.h"
#include "xr_stage/stage_plugins/hotkey/hotkey.h"
#include "xr_stage/stage_plugins/input_controller/input_controller.h"
#include "xr_stage/stage_plugins/linux_app_launcher/linux_app_launcher.h"
#include "xr_stage/stage_plugins/openxr_controller.h"
#include "xr_stage/stage_plugins/passthrough/passthrough.h"
#include "xr_stage/stage_plugins/passthrough/passthrough_hand_tracking.h"
#include "xr_stage/stage_plugins/popup.h"
#include "xr_stage/stage_plugins/recenter/recenter.h"
#include "xr_stage/stage_plugins/rendering_window_manager/rendering_window_manager.h"
#include "xr_stage/stage_plugins/resource_register.h"
#include "xr_stage/stage_plugins/setup/setup.h"
#include "xr_stage/stage_plugins/shutdown.h"
#include "xr_stage/stage_plugins/ui_connector/ui_connector.h"
#include "xr_stage/stage_plugins/web_window_manager/web_window_manager.h"
#include "xr_stage/windows_apps/windows_apps.h"

namespace xr_stage::ar_space {
namespace {

using ar_driver_utils::ArDeviceType;
using common_kox::data::CliArgs;
namespace sp = stage_plugins;
namespace dp = engine::default_plugins;

// The helper program the browser engine starts for its render processes, beside ours.
constexpr std::string_view kBrowserHelperName = "orvelxr_web_helper";

const auto& log() { return module_logger<"xr_stage::ar_space">(); }

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool valid_unicode(std::string_view s) {
  // The variable must hold UTF-8 text to be used as a path.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// The render plugin of the group carries the GPU settings. While the engine's group still holds
// its placeholder member, the real plugin goes right after it and the placeholder is disabled.
using RenderMember = dp::RenderPlugin;
void set_render_plugin(engine::app::PluginGroup& group, engine::render::GpuSettings settings) {
  if constexpr (std::is_same_v<RenderMember, engine::render::RenderPlugin>) {
    group.set(engine::render::RenderPlugin(std::move(settings)));
  } else {
    group.add_after<RenderMember>(engine::render::RenderPlugin(std::move(settings)));
    group.disable<RenderMember>();
  }
}

engine::app::PluginGroup default_group(const data::RiRididArgs& args, const Environment& env) {
  engine::app::PluginGroup group = dp::DefaultPlugins{};

  engine::assets::AssetSettings assets;
  assets.unapproved_path_mode = engine::assets::UnapprovedPathMode::Allow;
  group.set(engine::assets::AssetPlugin(assets));

  // The windows are opened by the set-up observers; closing one never ends the app by itself.
  dp::WindowPlugin window;
  window.primary_window.reset();
  window.exit_condition = dp::ExitCondition::DontExit;
  window.close_when_requested = true;
  window.backend = env.window_backend;
  group.set(std::move(window));

  const GpuChoice choice = gpu_choice(args);
  for (const auto& line : gpu_lines(choice)) common_kox::print_line(line);
  if (choice.backends == Backends::Dx12) {
    log()->info("DX12 is not available on this platform; the render layer uses Vulkan");
  }
  engine::render::GpuSettings gpu;
  gpu.power_preference = choice.power_preference;
  gpu.headless = env.headless_gpu;
  set_render_plugin(group, std::move(gpu));
  // The loading screen, the recenter hint and the diagnostics are UI text (the UI plugin brings
  // the text plugin).
  if (!group.contains<engine::ui::UiPlugin>()) {
    group.add_after<engine::render::RenderPlugin>(engine::ui::UiPlugin{});
  }
  return group;
}

// The OpenXR runtime brings the GPU device and the cameras: the render plugins step aside.
void make_xr_group(engine::app::PluginGroup& group, const data::RiRididArgs& args,
                   const Environment& env) {
  using engine::render::RenderPlugin;
  group.disable<dp::PipelinedRenderingPlugin>();
  group.disable<RenderPlugin>();
  group.add_before<RenderPlugin>(xr::XrSessionPlugin{});
  xr::OxrInitPlugin init;
  init.settings.app_info = {"OrvelXR", 0, 0, 1};
  init.settings.requested.enable(XR_EXT_HAND_TRACKING_EXTENSION_NAME);
  init.gpu_settings.power_preference = gpu_choice(args).power_preference;
  init.gpu_settings.headless = env.headless_gpu;
  group.add_before<RenderPlugin>(std::move(init));
  group.add(xr::OxrEventsPlugin{});
  group.add(xr::OxrReferenceSpacePlugin{XR_REFERENCE_SPACE_TYPE_STAGE});
  xr::OxrRenderPlugin render;
  render.spawn_cameras = true;
  render.default_wait_frame = true;
  group.add(render);
  group.add(xr::HandTrackingPlugin{true});
  group.add(xr::XrCameraPlugin{});
  group.add(xr::OxrActionAttachingPlugin{});
  group.add(xr::OxrActionBindingPlugin{});
  group.add(xr::OxrActionSyncingPlugin{});
  group.add(xr::OxrOverlayPlugin{});
  group.add(xr::OxrSpatialPlugin{});
  group.add(xr::OxrSpacePatchingPlugin{});
}

std::filesystem::path running_program_folder() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace

GpuChoice gpu_choice(const data::RiRididArgs& args) {
  GpuChoice choice;
  const bool vulkan = args.use_vulkan == std::optional<bool>(true);
  choice.backends = vulkan ? Backends::Vulkan : Backends::Dx12;
  if (args.gpu_preference == std::optional<std::string>("high")) {
    choice.power_preference = engine::render::PowerPreference::HighPerformance;
  } else if (args.gpu_preference == std::optional<std::string>("low")) {
    choice.power_preference = engine::render::PowerPreference::LowPower;
  }
  if (!vulkan) {
    choice.dx12_compiler = args.dxcompiler && lower_ascii(*args.dxcompiler) == "dxc"
                               ? Dx12Compiler::StaticDxc
                               : Dx12Compiler::Fxc;
  }
  return choice;
}

std::vector<std::string> gpu_lines(const GpuChoice& choice) {
  return {
      fmt::format("Backends: Some(Backends({}))",
                  choice.backends == Backends::Vulkan ? "VULKAN" : "DX12"),
      fmt::format("GPU Power Preference: {}",
                  choice.power_preference == engine::render::PowerPreference::LowPower
                      ? "LowPower"
                      : "HighPerformance"),
      fmt::format("DXCompiler: {}",
                  choice.dx12_compiler == Dx12Compiler::Fxc ? "Fxc" : "StaticDxc"),
  };
}

std::optional<CliArgs> parse_start_record(const std::optional<std::string>& json) {
  if (!json) return std::nullopt;
  auto record = CliArgs::from_json(*json);
  if (!record) {
    common_kox::print_line(fmt::format("Failed to parse CLI Args: {}", record.error().text));
    return std::nullopt;
  }
  common_kox::print_line(fmt::format("Parsed CLI Args: {}", common_kox::json::debug_text(*record)));
  return std::move(*record);
}

std::optional<ArDeviceType> settle_device(const std::optional<ArDeviceType>& entry_device,
                                          const data::RiRididArgs& args, CliArgs& record) {
  std::optional<ArDeviceType> device = entry_device;
  if (!device && args.ar_device_type) {
    device = ar_driver_utils::parse_ar_device_type(*args.ar_device_type);
  }
  if (!device) device = record.ar_device;
  if (!record.ar_device) record.ar_device = device;
  return device;
}

ar_bridge::ArBridge start_bridge(BridgeRequest r) {
  return ar_bridge::ArBridge::start(std::move(r.glasses_config), std::move(r.device),
                                    std::move(r.storage_folder), std::move(r.imu_filter));
}

std::shared_ptr<engine::window::WindowBackend> platform_window_backend() {
  if (!platform::use_fake_backends()) {
    // The window toolkit trusts the announcement of a window manager and fails to open a
    // window when that one has ended.
    if (platform::forget_stale_window_manager()) {
      log()->info("Removed the announcement of a window manager that no longer runs");
    }
    return engine::window::default_window_backend();
  }
  auto fake = std::make_shared<engine::window::FakeWindowBackend>();
  auto monitors = platform::monitor_facility()->monitors();
  if (!monitors) {
    log()->warn("the fake desktop has no monitors: {}", monitors.error().text);
    return fake;
  }
  for (const auto& m : *monitors) {
    engine::window::Monitor monitor;
    monitor.name = m.device_name;
    monitor.physical_position = {m.rect.x, m.rect.y};
    monitor.physical_width = m.rect.width;
    monitor.physical_height = m.rect.height;
    if (m.refresh_rate > 0.0f) {
      monitor.refresh_rate_millihertz =
          common_kox::saturating_cast<std::uint32_t>(std::round(m.refresh_rate * 1000.0f));
    }
    monitor.scale_factor = m.scale_factor;
    fake->add_monitor(std::move(monitor), m.is_primary);
  }
  return fake;
}

Environment default_environment() {
  Environment env;
  env.window_backend = platform_window_backend;
  env.storage_folder = common_kox::storage_manager::base_storage_directory_or_stop;
  env.start_bridge = start_bridge;
  env.environment_variable = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  env.executable_folder = running_program_folder();
  return env;
}

std::optional<std::string> browser_helper_path(const data::RiRididArgs& args,
                                               const Environment& env) {
  if (args.subprocess_path) return args.subprocess_path;
  if (env.environment_variable) {
    if (auto value = env.environment_variable("CEF_SUBPROCESS_PATH");
        value && valid_unicode(*value)) {
      return value;
    }
  }
  if (!env.executable_folder.empty()) {
    const auto beside = env.executable_folder / kBrowserHelperName;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return std::nullopt;
}

void assemble_ar_space_app(engine::app::App& app, data::RiRididArgs args,
                           std::optional<ArDeviceType> entry_device,
                           std::optional<ar_driver_utils::GlassesConfig> glasses_config,
                           const Environment& env) {
  CliArgs record = parse_start_record(args.json).value_or(CliArgs{});
  const auto device = settle_device(entry_device, args, record);
  const bool openxr = device && device->is<ar_driver_utils::ar_device::OpenXR>();

  engine::app::PluginGroup group = default_group(args, env);

  if (openxr || record.use_native_3dof) {
    app.insert_resource(ar_bridge::ArBridge::idle());
  } else {
    app.insert_resource(env.start_bridge(
        {glasses_config, device, env.storage_folder(), ar_server::parse_imu_filter(args)}));
  }
  app.insert_resource(record);
  app.insert_resource(args);
  // One answer to "is this OpenXR" for the bridge, the plugin group and the window set-up.
  app.insert_resource(data::ArSpaceDevice{device});

  if (openxr) {
    make_xr_group(group, args, env);
    app.add_plugins(std::move(group));
    xr::OxrSessionConfig session;
    session.blend_mode_preference = {XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND,
                                     XR_ENVIRONMENT_BLEND_MODE_ADDITIVE,
                                     XR_ENVIRONMENT_BLEND_MODE_OPAQUE};
    app.insert_resource(std::move(session));
  } else {
    app.add_plugins(std::move(group));
    // The swapchain never makes a frame wait, and a virtual X server has no display to wait
    // for: frames follow the rendering monitor's refresh instead (the XR runtime paces its own).
    app.add_plugins(engine::window::FramePacingPlugin{});
  }
  app.insert_resource(engine::render::ClearColor{engine::render::Color::rgba(0, 0, 0, 0)});

  app.add_plugins(engine::picking::MeshPickingPlugin{}, sp::ResourceRegisterPlugin{},
                  sp::diagonstic_manager::DiagnosticManagerPlugin{}, sp::setup::SetupPlugin{},
                  sp::ui_connector::UiConnectorPlugin{},
                  sp::rendering_window_manager::RenderingWindowManagerPlugin{record},
                  sp::input_controller::InputControllerPlugin{}, sp::GlassesManagerPlugin{},
                  sp::recenter::RecenterPlugin{}, sp::PopupPlugin{}, data::GpuPanelMaterialPlugin{},
                  gpu_capture::GpuCapturePlugin{}, sp::hotkey::HotkeyPlugin{},
                  windows_apps::WindowsAppsPlugin{},
                  sp::linux_app_launcher::LinuxAppLauncherPlugin{});

  if (args.web_engine_path) {
    sp::browser_panel::BrowserPanelPlugin browser;
    browser.runtime_folder = *args.web_engine_path;
    browser.helper_path = browser_helper_path(args, env);
    app.add_plugins(sp::app_launcher::AppLauncherPlugin{},
                    sp::web_window_manager::WebWindowManagerPlugin{}, std::move(browser));
  }
  if (openxr) {
    app.add_plugins(sp::OpenXrControllerPlugin{});
  } else {
    app.add_plugins(controller_ui::ControllerUiPlugin{});
  }
  if (args.show_debug_grid) {
    app.add_plugins(sp::DebugGridPlugin{});
    app.add_systems(engine::app::Startup, sp::show_infinite_grid);
  }
  if (args.passthrough_mode || args.hand_tracking)
    app.add_plugins(sp::passthrough::PassthroughPlugin{});
  if (args.hand_tracking) {
    app.add_plugins(sp::passthrough::PassthroughHandTrackingPlugin{},
                    sp::hand_gesture::HandGesturePlugin{});
  }
  app.add_plugins(sp::ShutdownPlugin{});
}

engine::app::AppExit build_ar_space_app(
    data::RiRididArgs args, std::optional<ArDeviceType> device,
    std::optional<ar_driver_utils::GlassesConfig> glasses_config) {
  engine::app::AppExit exit;
  {
    engine::app::App app;
    assemble_ar_space_app(app, std::move(args), std::move(device), std::move(glasses_config),
                          default_environment());
    exit = app.run();
  }
  return exit;
}

}  // namespace xr_stage::ar_space
