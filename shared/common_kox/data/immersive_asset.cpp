#include "shared/common_kox/data/immersive_asset.h"

#include "shared/common_kox/json/json.h"

namespace common_kox::data {

tl::expected<std::string, json::Error> ImmersiveAsset::to_json() const {
  // The writer copies text bytes as they are; a path that is not UTF-8 would give JSON that the
  // UI could never read back, so the text is checked by reading it.
  std::string text = json::to_json(*this);
  if (auto back = json::from_json<ImmersiveAsset>(text); !back) return tl::unexpected(back.error());
  return text;
}

tl::expected<ImmersiveAsset, json::Error> ImmersiveAsset::from_json(std::string_view text) {
  return json::from_json<ImmersiveAsset>(text);
}

}  // namespace common_kox::data
