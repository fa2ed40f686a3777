#pragma once
// Makes the fake native API convert immersive assets with the shared codec, as native_core does.

#include "app/services/native/testing/fake_native_core_api.h"
#include "shared/common_kox/data/immersive_asset.h"

namespace app::services {

inline void convert_immersive_assets_like_native_core(native::testing::FakeNativeCoreApi& api) {
  using common_kox::data::ImmersiveAsset;
  api.answer<ImmersiveAsset>(
      "immersive_asset_from_json", [&api]() -> native::NativeResult<ImmersiveAsset> {
        auto text = std::get<0>(api.args_of<std::string>("immersive_asset_from_json").back());
        auto asset = ImmersiveAsset::from_json(text);
        if (!asset) {
          return tl::unexpected(
              native::NativeError{native::NativeErrorKind::Call, asset.error().text});
        }
        return *asset;
      });
  api.answer<std::string>("immersive_asset_to_json", [&api] {
    return *std::get<0>(api.args_of<ImmersiveAsset>("immersive_asset_to_json").back()).to_json();
  });
}

}  // namespace app::services
