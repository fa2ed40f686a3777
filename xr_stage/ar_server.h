#pragma once
// The renderer's entry: the command line, the GPU probe, the browser engine's helper check, the
// start-up line, then the AR space or one of the headless server modes.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "glasses/ar_bridge/native.h"
#include "glasses/glasses_drivers/hid_manager.h"
#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/ar_driver_utils/glasses_config.h"
#include "shared/ar_driver_utils/imu_filter_type.h"
#include "xr_stage/ar_space.h"
#include "xr_stage/data/ar_space_args.h"

namespace xr_stage::ar_server {

/// The IMU filter the "--imu-filter" text names (its JSON form or a bare name); `Plain` for
/// anything else, absent included. An unusable text is logged as a warning.
ar_driver_utils::ImuFilterType parse_imu_filter(const data::RiRididArgs& args);

/// The device the "--ar-device-type" text names; none for a text it does not know, which is
/// logged as a warning naming the accepted forms.
std::optional<ar_driver_utils::ArDeviceType> device_from_option(std::string_view text);

/// "Starting XrStage with AR device type: " and the device's debug text.
std::string start_up_line(const std::optional<ar_driver_utils::ArDeviceType>& device);

/// What the server mode takes from outside, so that a test can replace it.
struct ServerEnvironment {
  std::function<std::vector<glasses_drivers::ConnectedGlasses>()> connected_glasses;
  std::function<std::string()> storage_folder;
  ar_space::BridgeStarter start_bridge;
};
ServerEnvironment default_server_environment();

/// Fills `app` as the server mode: the bridge and the command line as resources, then the
/// plugins in their fixed order.
void assemble_server_app(engine::app::App& app, const data::RiRididArgs& args,
                         ar_bridge::ArBridge bridge);

/// The server mode: logger, glasses check, bridge, app, run. The app's exit; a failure when it
/// ended at once because no glasses are connected.
engine::app::AppExit run_server(const data::RiRididArgs& args,
                                const std::optional<ar_driver_utils::ArDeviceType>& device,
                                std::optional<ar_driver_utils::GlassesConfig> glasses_config,
                                const ServerEnvironment& env);

/// The logger of the server mode: standard output, one record a line ("INFO [module] text"),
/// debug and up, with the USB library, the shader compiler and the engine quiet; the filter
/// "ORVELXR_LOG" ("level" or "module=level,...") replaces that when it is set.
void install_server_logger();

/// `main`: the process's exit status.
int run_main(int argc, char** argv);

}  // namespace xr_stage::ar_server
