#pragma once
// The installed applications the drawer offers, and the request to start one. The catalog is
// filled by the installed-apps launcher; until then it is absent.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace xr_stage::data {

struct CatalogApp {
  std::string name;
  /// Encoded image bytes (PNG or the like); none when the application has no icon.
  std::optional<std::vector<unsigned char>> icon;
  /// The character drawn on the tile of an application without an icon (UTF-8).
  std::string initial;
};

/// Resource: the installed applications, in the order the drawer lists them.
struct AppCatalog {
  std::vector<CatalogApp> apps;
};

/// One-shot trigger: start the catalog's application at `index`.
struct LaunchAppRequest {
  std::size_t index = 0;
};

}  // namespace xr_stage::data
