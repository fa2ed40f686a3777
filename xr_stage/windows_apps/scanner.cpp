#include "xr_stage/windows_apps/scanner.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/text/text.h"
#include "platform/applications.h"
#include "shared/icon_cache/icon_cache.h"
#include "xr_stage/data/app_settings.h"
#include "xr_stage/windows_apps/log.h"

namespace xr_stage::windows_apps::scanner {
namespace {

constexpr std::string_view kSkipWords[] = {
    "uninstall", "remove",  "setup",   "installer",    "readme",        "help", "documentation",
    "manual",    "website", "license", "release note", "configuration", "about"};
// The renderer's program name and its window title.
constexpr std::string_view kOwnNames[] = {"xr_stage", "orvelxr riridid"};

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Unicode white space off both ends. Names that are not UTF-8 never get here: the entry reader
// keeps the bytes, and the decoder's replacement characters are no white space.
std::string trim(std::string_view text) {
  const std::u32string chars = engine::text::decode_utf8(text);
  std::size_t lead = 0;
  std::size_t first = 0;
  while (first < chars.size() && is_white_space(chars[first])) lead += utf8_length(chars[first++]);
  std::size_t trail = 0;
  for (std::size_t last = chars.size(); last > first && is_white_space(chars[last - 1]); --last) {
    trail += utf8_length(chars[last - 1]);
  }
  return std::string(text.substr(lead, text.size() - lead - trail));
}

// The program the entry's command starts, past an "env" prefix; none when it is not an
// executable regular file.
std::optional<std::string> target_of(const platform::DesktopEntry& entry) {
  auto argv = platform::exec_arguments(entry);
  if (!argv) return std::nullopt;
  const std::size_t at = platform::program_position(*argv);
  if (at == argv->size()) return std::nullopt;
  return platform::find_program((*argv)[at]);
}

std::optional<std::string> icon_of(const platform::DesktopEntry& entry,
                                   const std::optional<std::string>& cache_folder,
                                   std::stop_token stop) {
  if (!cache_folder || entry.icon.empty()) return std::nullopt;
  const auto file = platform::find_icon_file(entry.icon);
  if (!file) return std::nullopt;
  return cache_app_icon(*file, *cache_folder, stop);
}

}  // namespace

bool is_skipped_app_name(std::string_view name) {
  const std::string lower = data::lower_case_name(name);
  for (const auto word : kSkipWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return std::find(std::begin(kOwnNames), std::end(kOwnNames), lower) != std::end(kOwnNames);
}

std::optional<std::string> cache_app_icon(const std::string& icon_file,
                                          const std::string& cache_folder, std::stop_token stop) {
  if (auto cached = icon_cache::cached_icon(icon_file, cache_folder, icon_file)) return cached;
  auto pixels = icon_cache::read_icon_file(icon_file, stop);
  if (!pixels) return std::nullopt;
  return icon_cache::store_icon(icon_file, cache_folder, pixels->width, pixels->height,
                                pixels->rgba);
}

char32_t initial_of(std::string_view name) {
  const std::u32string chars = engine::text::decode_utf8(name);
  if (chars.empty()) return U'?';
  const char32_t c = chars.front();
  return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

std::vector<InstalledApp> scan_installed_apps(std::stop_token stop) {
  const auto cache_folder = icon_cache::icon_cache_dir(kIconCacheFolder);
  std::set<std::string> keys;
  std::vector<InstalledApp> apps;
  // The user's folder comes first, so its entry wins over the system's for the same command.
  for (const auto& entry : platform::scan_desktop_entries(platform::application_folders(),
                                                          platform::message_locale())) {
    if (stop.stop_requested()) return {};
    if (entry.type != "Application" || entry.hidden || entry.no_display) continue;
    if (entry.try_exec && !platform::find_program(*entry.try_exec)) continue;  // not installed
    std::string name = trim(entry.name);
    if (name.empty() || is_skipped_app_name(name)) continue;
    const auto target = target_of(entry);
    if (target && is_skipped_app_name(std::filesystem::path(*target).stem().string())) continue;
    // The whole command line: every Flatpak app starts /usr/bin/flatpak.
    const auto command = target ? platform::exec_command_key(entry) : std::nullopt;
    if (!keys.insert(command ? *command : data::lower_case_name(name)).second) continue;

    auto icon = icon_of(entry, cache_folder, stop);
    const char32_t initial = initial_of(name);
    apps.push_back({std::move(name), target, entry.file_path, std::move(icon), initial});
  }
  std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
    return data::lower_case_name(a.name) < data::lower_case_name(b.name);
  });
  log()->info("Windows Installed Apps: discovered {} desktop applications", apps.size());
  return apps;
}

}  // namespace xr_stage::windows_apps::scanner
