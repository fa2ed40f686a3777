#pragma once
// The environments on disk: every ".gltf", ".glb", ".exr" or ".hdr" file below the assets folder
// is one, named by the folder that holds it. Imports copy a file, a folder or a ZIP archive's
// content into a new folder of the assets folder; nothing is ever written outside it.

#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

#include <tl/expected.hpp>

#include "shared/common_kox/data/immersive_asset.h"

namespace app::features::environments {

struct EnvironmentError {
  enum class Kind { Filesystem, Archive, Refused };
  Kind kind = Kind::Filesystem;
  QString text;
};

template <class T>
using EnvironmentResult = tl::expected<T, EnvironmentError>;

/// Whether the path names an environment file (its extension in any letter case).
bool is_environment_file(const std::filesystem::path& path);
/// Whether the path names an environment image (".exr" or ".hdr") rather than a model.
bool is_environment_image(const std::filesystem::path& path);

/// Creates the assets folder when missing and lists its environment files, at any depth, in the
/// order of the listing. Links are neither followed nor listed.
EnvironmentResult<std::vector<common_kox::data::ImmersiveAsset>> list_environments(
    const std::filesystem::path& assets);

/// The suggestion with every character outside ASCII letters, digits, "_" and "-" made "_".
QString clean_asset_name(const QString& suggestion);
/// The localisation key of the first rule the name breaks, or none for a good name.
std::optional<QString> asset_name_error(const QString& name, const std::filesystem::path& assets);

/// Whether a folder holds a ".gltf" file (any letter case) at its top level; an error when it
/// cannot be listed.
EnvironmentResult<bool> folder_has_gltf(const std::filesystem::path& folder);

/// Copies `file` into the new environment `name`, or unpacks it there when it is a ".zip"
/// archive (confined to that folder, bounded). A failed import leaves no environment behind.
EnvironmentResult<void> copy_file_to_assets(const std::filesystem::path& file, const QString& name,
                                            const std::filesystem::path& assets);
/// Copies the content of `folder` into the new environment `name`; links are skipped. A folder
/// that holds the assets folder itself is refused, since it would copy into itself.
EnvironmentResult<void> copy_folder_to_assets(const std::filesystem::path& folder,
                                              const QString& name,
                                              const std::filesystem::path& assets);
/// Copies the files and subfolders of `source` into `target`, one level at a time; links and
/// other entities are skipped.
EnvironmentResult<void> copy_directory_recursive(const std::filesystem::path& source,
                                                 const std::filesystem::path& target);

/// Writes a copy of `file` at `target` through a temporary file beside it, so that a failed
/// export leaves no half file and an existing one is replaced whole.
EnvironmentResult<void> export_file(const std::filesystem::path& file,
                                    const std::filesystem::path& target);

}  // namespace app::features::environments
