#include "native_core/api/models/shared_records.h"

#include <stdexcept>

#include "native_core/wire/reader.h"
#include "shared/common_kox/json/json.h"
#include "shared/common_kox/storage_manager.h"

namespace native_core::api::models {

std::string rendering_window_encode_to_json(const common_kox::data::RenderingWindow& window) {
  auto text = common_kox::json::to_json_checked(window, common_kox::json::Style::Compact);
  if (!text) throw std::runtime_error("Failed to serialize RenderingWindow: " + text.error().text);
  return std::move(*text);
}

platform::Result<std::string> immersive_asset_to_json(
    const common_kox::data::ImmersiveAsset& asset) {
  auto text = asset.to_json();
  if (!text) return platform::fail(platform::ErrorKind::Failed, text.error().text);
  return std::move(*text);
}

platform::Result<common_kox::data::ImmersiveAsset> immersive_asset_from_json(
    const std::string& text) {
  auto asset = common_kox::data::ImmersiveAsset::from_json(text);
  if (!asset) return platform::fail(platform::ErrorKind::Failed, asset.error().text);
  return std::move(*asset);
}

std::string base_storage_directory() {
  auto folder = common_kox::storage_manager::base_storage_directory();
  if (!folder) throw std::runtime_error(folder.error().message);
  return std::move(*folder);
}

std::string stored_file_path(const std::string& name) {
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    throw std::invalid_argument("a stored file name must be one path component");
  }
  std::string path = base_storage_directory() + "/" + name + ".json";
  if (wire::check_utf8(path).valid_up_to != wire::Utf8Check::npos) {
    throw std::runtime_error("the stored file path is not valid Unicode");
  }
  return path;
}

}  // namespace native_core::api::models
