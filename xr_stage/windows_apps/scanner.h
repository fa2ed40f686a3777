#pragma once
// The scan that builds the app catalog from the desktop's application entries: filters, the
// de-duplication by command, icons in the renderer's own icon cache, and the sort by name.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "xr_stage/windows_apps/installed_app.h"

namespace xr_stage::windows_apps::scanner {

/// The icon cache folder's name below the user's cache folder.
inline constexpr std::string_view kIconCacheFolder = "orvel_app_icons_v2";

/// A complete catalog from scratch, sorted by lower-cased name (byte order, stable). Never
/// fails: a problem drops an entry or one of its fields. A stop request ends it at once with an
/// empty catalog.
std::vector<InstalledApp> scan_installed_apps(std::stop_token stop = {});

/// Names that are no apps a user starts (uninstallers, help, set-up programs, this system).
bool is_skipped_app_name(std::string_view name);

/// The cached PNG of the icon file (PNG or SVG), made from it when the cache holds none or an
/// older one. Keyed by the icon file, not the program: every Flatpak app starts the same one.
std::optional<std::string> cache_app_icon(const std::string& icon_file,
                                          const std::string& cache_folder,
                                          std::stop_token stop = {});

/// The first character of the name, a to z raised to A to Z.
char32_t initial_of(std::string_view name);

}  // namespace xr_stage::windows_apps::scanner
