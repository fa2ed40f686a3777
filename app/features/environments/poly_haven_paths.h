#pragma once
// Where a Poly Haven download goes: the folder named by the asset's cleaned id inside the assets
// folder, and a file named by the cleaned id, category, resolution and format. Every part comes
// from the API's text, so every part is cleaned and the result must lie inside the folder.

#include <QString>

#include <filesystem>
#include <optional>

#include "app/services/poly_haven_service.h"

namespace app::features::environments {

/// The file for `option` of asset `id`, or none when the id leaves no name.
std::optional<std::filesystem::path> download_target(
    const std::filesystem::path& assets, const QString& id,
    const services::PolyHavenDownloadOption& option);

}  // namespace app::features::environments
