#pragma once
// The AR-space mode: the start record, the glasses device, the GPU choices, the glasses bridge,
// the shared resources and the renderer's plugins in their fixed order, then the engine loop.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/render/gpu.h"
#include "engine/window/window_plugin.h"
#include "glasses/ar_bridge/native.h"
#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/glasses_config.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "shared/common_kox/data/cli_args.h"
#include "xr_stage/data/ar_space_args.h"

namespace xr_stage::ar_space {

/// The GPU layer's backends; this platform has Vulkan only.
enum class Backends { Vulkan, Dx12 };
/// The DX12 shader compiler.
enum class Dx12Compiler { Fxc, StaticDxc };

/// The GPU choices of the command line.
struct GpuChoice {
  Backends backends = Backends::Dx12;
  engine::render::PowerPreference power_preference =
      engine::render::PowerPreference::HighPerformance;
  Dx12Compiler dx12_compiler = Dx12Compiler::StaticDxc;
  bool operator==(const GpuChoice&) const = default;
};

/// Vulkan only for "--use-vulkan true" (false or absent: DX12); "high" / "low" exactly, else
/// the default; the DX12 compiler from "--dxcompiler" ("dxc" in any case: the built-in DXC,
/// anything else FXC) only without Vulkan.
GpuChoice gpu_choice(const data::RiRididArgs& args);
/// "Backends: ...", "GPU Power Preference: ...", "DXCompiler: ...".
std::vector<std::string> gpu_lines(const GpuChoice& choice);

/// The start record in the "--json" text. Prints "Parsed CLI Args: " and the record, or "Failed
/// to parse CLI Args: " and the reader's error; nothing for no text.
std::optional<common_kox::data::CliArgs> parse_start_record(const std::optional<std::string>& json);

/// The device of the AR space: the entry's device, else "--ar-device-type", else the start
/// record's. A record without a device takes this one.
std::optional<ar_driver_utils::ArDeviceType> settle_device(
    const std::optional<ar_driver_utils::ArDeviceType>& entry_device, const data::RiRididArgs& args,
    common_kox::data::CliArgs& record);

/// What the glasses bridge thread is started with.
struct BridgeRequest {
  std::optional<ar_driver_utils::GlassesConfig> glasses_config;
  std::optional<ar_driver_utils::ArDeviceType> device;
  std::string storage_folder;
  ar_driver_utils::ImuFilterType imu_filter;
};
/// Starts the glasses bridge thread.
using BridgeStarter = std::function<ar_bridge::ArBridge(BridgeRequest)>;
/// The bridge of a real run.
ar_bridge::ArBridge start_bridge(BridgeRequest request);

/// What the assembly takes from outside, so that a test can replace it.
struct Environment {
  /// The storage folder the bridge keeps its calibration files in.
  std::function<std::string()> storage_folder;
  BridgeStarter start_bridge;
  /// Empty: the platform's window backend.
  engine::window::BackendFactory window_backend;
  /// No GPU device; every other system still runs.
  bool headless_gpu = false;
  std::function<std::optional<std::string>(const std::string&)> environment_variable;
  /// Where the browser engine's helper program is looked for.
  std::filesystem::path executable_folder;
};

/// The environment of a real run.
Environment default_environment();

/// The window backend of a real run: the engine's own, or, when the platform is faked, a fake
/// desktop with the platform's fake monitors.
std::shared_ptr<engine::window::WindowBackend> platform_window_backend();

/// The browser engine's helper program: "--subprocess-path", else $CEF_SUBPROCESS_PATH, else the
/// helper beside the program when it exists; none otherwise.
std::optional<std::string> browser_helper_path(const data::RiRididArgs& args,
                                               const Environment& env);

/// Fills `app` as the AR space: resources, plugin group and the renderer's plugins.
void assemble_ar_space_app(engine::app::App& app, data::RiRididArgs args,
                           std::optional<ar_driver_utils::ArDeviceType> device,
                           std::optional<ar_driver_utils::GlassesConfig> glasses_config,
                           const Environment& env);

/// Assembles and runs the AR space until it exits.
engine::app::AppExit build_ar_space_app(
    data::RiRididArgs args, std::optional<ar_driver_utils::ArDeviceType> device,
    std::optional<ar_driver_utils::GlassesConfig> glasses_config);

}  // namespace xr_stage::ar_space
