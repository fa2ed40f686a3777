#include "app/features/environments/poly_haven_paths.h"

#include "app/features/environments/environment_files.h"

namespace app::features::environments {

std::optional<std::filesystem::path> download_target(
    const std::filesystem::path& assets, const QString& id,
    const services::PolyHavenDownloadOption& option) {
  const QString folder = clean_asset_name(id);
  if (folder.isEmpty()) return std::nullopt;
  QString file = folder;
  if (!option.category.isEmpty()) file += QLatin1Char('_') + clean_asset_name(option.category);
  file += QLatin1Char('_') + clean_asset_name(option.resolution) + QLatin1Char('.') +
          clean_asset_name(option.format.toLower());
  const auto target = (assets / folder.toStdString() / file.toStdString()).lexically_normal();
  // Cleaned parts hold neither separators nor "..", so this only confirms it.
  const auto inside = target.lexically_relative(assets.lexically_normal());
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return target;
}

}  // namespace app::features::environments
