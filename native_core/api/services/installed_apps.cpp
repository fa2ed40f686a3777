#include "native_core/api/services/installed_apps.h"

#include <algorithm>
#include <set>

#include "native_core/api/services/app_text.h"
#include "platform/applications.h"
#include "shared/icon_cache/icon_cache.h"

namespace native_core::api::services::installed_apps {
namespace {

constexpr std::string_view kSkippedParts[] = {
    "uninstall", "remove",  "setup",   "installer",    "readme",        "help", "documentation",
    "manual",    "website", "license", "release note", "configuration", "about"};
constexpr std::string_view kOwnPrograms[] = {"orvelxr", "xr_stage", "orvelxr riridid"};

std::optional<std::string> program_of(const platform::DesktopEntry& entry) {
  auto argv = platform::exec_arguments(entry);
  if (!argv) return std::nullopt;
  std::size_t at = 0;
  if (app_text::file_stem((*argv)[0]) == "env") {
    at = 1;
    while (at < argv->size() && (*argv)[at].find('=') != std::string::npos) ++at;
    if (at == argv->size()) return std::nullopt;
  }
  return platform::find_program((*argv)[at]);
}

}  // namespace

Sources desktop_sources() {
  return {platform::application_folders(), platform::message_locale(),
          icon_cache::icon_cache_dir()};
}

bool is_skipped_app_name(std::string_view name) {
  const std::string lower = app_text::to_lower(name);
  for (auto part : kSkippedParts) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return std::find(std::begin(kOwnPrograms), std::end(kOwnPrograms), lower) !=
         std::end(kOwnPrograms);
}

std::optional<std::string> resolve_shortcut(const std::string& desktop_file) {
  auto entry = platform::read_desktop_entry(desktop_file, "C");
  if (!entry) return std::nullopt;
  return program_of(*entry);
}

std::optional<std::string> entry_icon(const std::string& icon, const std::string& cache_folder) {
  auto file = platform::find_icon_file(icon);
  if (!file) return std::nullopt;
  if (auto cached = icon_cache::cached_icon(*file, cache_folder, *file)) return cached;
  auto pixels = icon_cache::read_icon_file(*file);
  if (!pixels) return std::nullopt;
  return icon_cache::store_icon(*file, cache_folder, pixels->width, pixels->height, pixels->rgba);
}

std::vector<models::InstalledAppInfo> list_installed_apps(const Sources& sources) {
  std::vector<models::InstalledAppInfo> apps;
  std::set<std::string> keys;
  for (const auto& entry : platform::scan_desktop_entries(sources.folders, sources.locale)) {
    if (entry.type != "Application" || entry.hidden || entry.no_display) continue;
    if (entry.try_exec && !platform::find_program(*entry.try_exec)) continue;  // not installed
    const std::string name(app_text::trim(entry.name));
    if (name.empty() || is_skipped_app_name(name)) continue;
    auto target = program_of(entry);
    if (target && is_skipped_app_name(app_text::file_stem(*target))) continue;
    // The whole command tells entries apart: every Flatpak entry starts /usr/bin/flatpak.
    const auto command = target ? platform::exec_command_key(entry) : std::nullopt;
    if (!keys.insert(command ? *command : app_text::to_lower(name)).second) continue;

    std::optional<std::string> icon;
    if (sources.icon_cache) {
      icon = entry_icon(entry.icon, *sources.icon_cache);
    }
    apps.push_back({name, target, entry.file_path, icon});
  }
  std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
    return app_text::to_lower(a.name) < app_text::to_lower(b.name);
  });
  return apps;
}

std::vector<models::InstalledAppInfo> list_installed_apps() {
  return list_installed_apps(desktop_sources());
}

}  // namespace native_core::api::services::installed_apps
