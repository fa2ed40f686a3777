#pragma once
// The VITURE driver through a helper process that hosts the maker's SDK: the helper is started
// with an argument vector, connects to two sockets of ours (private to the user, its identity
// checked) and speaks the helper protocol; every wait for it is bounded.

#include <cstdint>
#include <optional>
#include <string>

#include "glasses/glasses_drivers/viture/viture.h"

namespace glasses_drivers::viture {

/// The helper "viture_bridge_x64": the file VITURE_BRIDGE_PATH names (absolute), else the first
/// in the program folder, its "bin", "lib", "assets" or "assets/bin". Never the working folder;
/// a file others can write to, or in a folder they can, is refused.
std::optional<std::string> find_bridge_executable(const std::optional<std::string>& program_folder);

/// The folder for the sockets: $XDG_RUNTIME_DIR when it is a folder of this user that no one
/// else can enter, else a private folder of our own.
platform::Result<std::string> bridge_socket_folder();

/// Finds and starts the helper, accepts its two connections and waits for its first message.
DriverResult<VitureDriverPtr> create_viture_bridge_client(
    std::optional<std::uint16_t> product_id, std::optional<ar_driver_utils::VitureConfig> config,
    const VitureBridgeOptions& options);

}  // namespace glasses_drivers::viture
