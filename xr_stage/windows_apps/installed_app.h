#pragma once
// The renderer's catalog of the desktop applications a user can start, and the request to start
// one. Apps are addressed by their position in the catalog.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace xr_stage::windows_apps {

/// One catalog entry.
struct InstalledApp {
  /// The entry's display name, trimmed, case kept; never empty.
  std::string name;
  /// The executable regular file the entry's command starts, when it could be found.
  std::optional<std::string> target_path;
  /// The ".desktop" file the entry was read from.
  std::optional<std::string> shortcut_path;
  /// The cached PNG icon, when one could be made.
  std::optional<std::string> icon_path;
  /// The first character of `name`, with a to z raised to A to Z.
  char32_t initial = U'?';
  bool operator==(const InstalledApp&) const = default;
};

/// Resource: the catalog in catalog order; indices stay valid until `apps` is replaced.
/// `scanning` while the first scan is still on its way (the list is empty until it arrives).
struct AppCatalog {
  std::vector<InstalledApp> apps;
  bool scanning = false;
};

/// One-shot trigger: start the catalog's app at `index`, or bring its open window in.
struct LaunchAppRequest {
  std::size_t index = 0;
};

/// The character as UTF-8 (an app's initial on a tile).
std::string utf8_of(char32_t c);

}  // namespace xr_stage::windows_apps
