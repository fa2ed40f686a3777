#pragma once
// What the bridge offers over the shared records beyond their own methods: texts that must read
// back, and the places of the storage folder.

#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "platform/error.h"
#include "shared/common_kox/data/immersive_asset.h"
#include "shared/common_kox/data/rendering_window.h"

namespace native_core::api::models {

/// Compact JSON of the window; throws when it would not read back (a float that is not finite),
/// so that the UI never stores a window it cannot decode.
std::string rendering_window_encode_to_json(const common_kox::data::RenderingWindow& window);

/// The asset's JSON, or the writer's failure as an error text.
platform::Result<std::string> immersive_asset_to_json(
    const common_kox::data::ImmersiveAsset& asset);
/// The asset in `text`, or the reader's failure (with line and column) as an error text.
platform::Result<common_kox::data::ImmersiveAsset> immersive_asset_from_json(
    const std::string& text);

/// The storage folder; throws when the user's folders cannot be found.
std::string base_storage_directory();
/// The storage folder joined with `name` + ".json". Throws for a name that is not one path
/// component (a "/" or a NUL would reach outside the folder) and for a path that is not UTF-8.
std::string stored_file_path(const std::string& name);

}  // namespace native_core::api::models
