#pragma once
// Where the engine's hook shader is written: the user's private cache folder, never the shared
// temporary folder, where another user could plant a link under the fixed names.

#include <QString>

#include <filesystem>

#include <tl/expected.hpp>

#include "app/features/vr_video/player_controller.h"

namespace app::features::vr_video {

/// "$XDG_CACHE_HOME/orvel_xr".
std::filesystem::path hook_shader_folder();

/// Writes `text` as "vr360_proj_" + `slot` + ".glsl" in `folder` (made 0700 when missing)
/// through a temporary file and a rename; refuses a folder that is a link, is not this user's
/// or is open to others. Gives the file's path.
tl::expected<QString, PlayerError> write_hook_shader(const std::filesystem::path& folder, int slot,
                                                     const QString& text);

/// Removes an earlier file of `write_hook_shader`; a missing one is no error.
void remove_hook_shader(const std::filesystem::path& folder, int slot);

}  // namespace app::features::vr_video
