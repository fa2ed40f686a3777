#pragma once
// The renderer's general settings, kept in "app_settings": the controls menu's place, the 3D
// camera's field of view, the passthrough camera, three display switches, the web apps of the
// launcher and the installed applications hidden from the drawer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "shared/common_kox/json/schema.h"

namespace xr_stage::data {

/// Resource name of the settings; the file is this name followed by ".json".
inline constexpr std::string_view kAppSettingsResourceName = "app_settings";

/// One web app of the launcher.
struct WebAppDefinition {
  std::string id;  // stable identifier; the editor finds the entry to replace by it
  std::string title;
  std::string url;
  std::string icon_label;     // one letter or one symbol drawn as the icon
  glm::vec3 color_rgb{0.0f};  // accent colour, each channel 0 to 1

  static auto json_schema() {
    using S = WebAppDefinition;
    namespace json = common_kox::json;
    return json::record("WebAppDefinition", json::field("id", &S::id),
                        json::field("title", &S::title), json::field("url", &S::url),
                        json::field("icon_label", &S::icon_label),
                        json::field("color_rgb", &S::color_rgb));
  }
  bool operator==(const WebAppDefinition&) const = default;
};

/// The 12 built-in web apps, in launcher order.
std::vector<WebAppDefinition> default_web_apps();

/// The general settings. A default-made record is the default.
struct AppSettings {
  /// Fractions 0..1 of the menu's placement range, across and down; (-1, -1) is not placed.
  std::pair<float, float> menu_position{-1.0f, -1.0f};
  float camera_fov_angle = 25.0f;  // degrees
  std::optional<std::string> passthrough_camera_uid;
  /// Legacy camera index, superseded by `passthrough_camera_uid`.
  std::optional<std::uint32_t> passthrough_camera_id;
  float passthrough_fov_angle = 90.0f;  // degrees
  bool passthrough_enabled = true;
  bool show_system_info = false;
  bool should_show_recenter_hint = true;
  bool auto_sync_monitors = true;
  std::vector<WebAppDefinition> web_apps = default_web_apps();
  /// Lower-case names of installed applications left out of the drawer.
  std::set<std::string> hidden_apps;

  static auto json_schema() {
    using S = AppSettings;
    namespace json = common_kox::json;
    // The optional camera fields carry an explicit default so that the array form, too, may
    // leave them out.
    return json::record("AppSettings", json::field("menu_position", &S::menu_position),
                        json::field("camera_fov_angle", &S::camera_fov_angle),
                        json::field("passthrough_camera_uid", &S::passthrough_camera_uid,
                                    std::optional<std::string>{}),
                        json::field("passthrough_camera_id", &S::passthrough_camera_id,
                                    std::optional<std::uint32_t>{}),
                        json::field("passthrough_fov_angle", &S::passthrough_fov_angle, 90.0f),
                        json::field("passthrough_enabled", &S::passthrough_enabled, true),
                        json::field("show_system_info", &S::show_system_info),
                        json::field("should_show_recenter_hint", &S::should_show_recenter_hint),
                        json::field("auto_sync_monitors", &S::auto_sync_monitors),
                        json::field("web_apps", &S::web_apps, default_web_apps()),
                        json::field("hidden_apps", &S::hidden_apps, std::set<std::string>{}));
  }
  bool operator==(const AppSettings&) const = default;
};

// ---- edits of the web apps and the hidden applications; the caller saves the record ----

/// Replaces the entry whose `id` is `edited_id` (the id the entry had when the editor opened
/// it); a new entry, or one whose former id is no longer listed, goes to the front.
void upsert_web_app(AppSettings& settings, WebAppDefinition app,
                    const std::optional<std::string>& edited_id);
/// Puts the built-in web apps back in place of the whole list.
void reset_web_apps(AppSettings& settings);

/// The form `hidden_apps` stores and every test compares: the name in full Unicode lower case.
/// Bytes that are not UTF-8 are kept as they are.
std::string lower_case_name(std::string_view name);
/// The text with its first character in upper case (a capital of several characters included);
/// the rest stays as it is.
std::string upper_case_first_character(std::string_view text);
/// The first letter or digit of the text (else its first character, else "?"), in upper case.
std::string initial_character(std::string_view text);
/// Every character that is not a letter or digit (in any script) replaced by `with`.
std::string replace_non_alphanumeric(std::string_view text, std::string_view with);
/// An installed application is shown in the drawer unless its lower-case name is hidden.
bool is_app_visible(const AppSettings& settings, std::string_view app_name);
/// Shows an application (its lower-case name leaves `hidden_apps`) or hides it.
void set_app_visible(AppSettings& settings, std::string_view app_name, bool visible);
/// Hides every application of the catalog, whatever a search shows.
void hide_all_apps(AppSettings& settings, std::span<const std::string> catalog);
void show_all_apps(AppSettings& settings);
/// How many applications of the catalog the drawer shows; hidden names that are not in the
/// catalog do not count.
std::size_t visible_app_count(const AppSettings& settings, std::span<const std::string> catalog);
/// A name matches when its lower-case form contains the lower-case search; an empty search
/// matches every name.
bool app_matches_search(std::string_view app_name, std::string_view search);

}  // namespace xr_stage::data
