#pragma once
// The applications of the desktop's menus for the app mover: XDG ".desktop" entries, what they
// start, and their icons in the icon cache.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native_core/api/models/service_records.h"

namespace native_core::api::services::installed_apps {

/// Where the entries and icons are looked up; the defaults are the desktop's own.
struct Sources {
  std::vector<std::string> folders;  // application folders, most important first
  std::string locale;
  std::optional<std::string> icon_cache;  // none: no icons
};
Sources desktop_sources();

/// Entries that are not applications the user starts: uninstallers, help, set-up programs and
/// this system's own programs. A substring test, so "Helpdesk" is skipped too.
bool is_skipped_app_name(std::string_view name);

/// The program a ".desktop" entry starts: its Exec command found in $PATH (an "env" prefix with
/// its assignments passed over); none when the entry cannot be read or the program is missing.
std::optional<std::string> resolve_shortcut(const std::string& desktop_file);

/// Every application of the menus once, sorted by name (lower-cased, byte order, stable). The
/// first entry of a command wins (the whole command line: all Flatpak apps start one program),
/// the user's folder before the system's.
std::vector<models::InstalledAppInfo> list_installed_apps(const Sources& sources);
std::vector<models::InstalledAppInfo> list_installed_apps();

/// The cached PNG of an entry's icon, `icon` its "Icon" key. The icon file it finds names it in
/// the cache, not the program: every Flatpak entry starts the same one with icons of its own.
std::optional<std::string> entry_icon(const std::string& icon, const std::string& cache_folder);

}  // namespace native_core::api::services::installed_apps
