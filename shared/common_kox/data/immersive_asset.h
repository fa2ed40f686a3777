#pragma once
// One immersive asset of the scene: an environment image (".exr") or a glTF scene. Its placement
// is kept by name in the immersive scene store, not here.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "shared/common_kox/json/reader.h"
#include "shared/common_kox/json/schema.h"

namespace common_kox::data {

/// An asset's name and file.
struct ImmersiveAsset {
  std::string name;
  std::string path;

  static auto json_schema() {
    return json::record("ImmersiveAsset", json::field("name", &ImmersiveAsset::name),
                        json::field("path", &ImmersiveAsset::path));
  }
  bool operator==(const ImmersiveAsset&) const = default;

  /// Compact JSON, "name" then "path"; an error when the text would not read back (a text that
  /// is not UTF-8).
  tl::expected<std::string, json::Error> to_json() const;
  /// The asset in `text`; further keys are skipped. The error names the line and column.
  static tl::expected<ImmersiveAsset, json::Error> from_json(std::string_view text);
};

}  // namespace common_kox::data
