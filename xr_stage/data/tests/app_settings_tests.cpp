#include <string>

#include <gtest/gtest.h>

#include "shared/common_kox/json/json.h"
#include "xr_stage/data/app_settings.h"

namespace json = common_kox::json;
using xr_stage::data::AppSettings;
using xr_stage::data::WebAppDefinition;

namespace {

// The glyphs are U+25B6, U+25B2, "G", U+1F4CD, U+2726, U+2733, U+2318, "N", U+2756, U+1D54F,
// U+1F3AE, U+25CF, written as UTF-8 without escapes.
constexpr std::string_view kDefaultFile = R"(
{
  "menu_position": [
    -1.0,
    -1.0
  ],
  "camera_fov_angle": 25.0,
  "passthrough_camera_uid": null,
  "passthrough_camera_id": null,
  "passthrough_fov_angle": 90.0,
  "passthrough_enabled": true,
  "show_system_info": false,
  "should_show_recenter_hint": true,
  "auto_sync_monitors": true,
  "web_apps": [
    {
      "id": "youtube",
      "title": "YouTube",
      "url": "https://www.youtube.com",
      "icon_label": "▶",
      "color_rgb": [
        0.9,
        0.15,
        0.15
      ]
    },
    {
      "id": "twitch",
      "title": "Twitch",
      "url": "https://www.twitch.tv",
      "icon_label": "▲",
      "color_rgb": [
        0.57,
        0.27,
        0.95
      ]
    },
    {
      "id": "google",
      "title": "Google",
      "url": "https://www.google.com",
      "icon_label": "G",
      "color_rgb": [
        0.26,
        0.52,
        0.96
      ]
    },
    {
      "id": "maps",
      "title": "Maps",
      "url": "https://www.google.com/maps",
      "icon_label": "📍",
      "color_rgb": [
        0.2,
        0.66,
        0.33
      ]
    },
    {
      "id": "chatgpt",
      "title": "ChatGPT",
      "url": "https://chatgpt.com",
      "icon_label": "✦",
      "color_rgb": [
        0.1,
        0.65,
        0.6
      ]
    },
    {
      "id": "claude",
      "title": "Claude",
      "url": "https://claude.ai",
      "icon_label": "✳",
      "color_rgb": [
        0.8,
        0.42,
        0.29
      ]
    },
    {
      "id": "github",
      "title": "GitHub",
      "url": "https://github.com",
      "icon_label": "⌘",
      "color_rgb": [
        0.2,
        0.2,
        0.25
      ]
    },
    {
      "id": "notion",
      "title": "Notion",
      "url": "https://www.notion.so",
      "icon_label": "N",
      "color_rgb": [
        0.95,
        0.95,
        0.95
      ]
    },
    {
      "id": "figma",
      "title": "Figma",
      "url": "https://www.figma.com",
      "icon_label": "❖",
      "color_rgb": [
        0.95,
        0.3,
        0.12
      ]
    },
    {
      "id": "x",
      "title": "X",
      "url": "https://x.com",
      "icon_label": "𝕏",
      "color_rgb": [
        0.15,
        0.15,
        0.15
      ]
    },
    {
      "id": "discord",
      "title": "Discord",
      "url": "https://discord.com/app",
      "icon_label": "🎮",
      "color_rgb": [
        0.35,
        0.4,
        0.95
      ]
    },
    {
      "id": "reddit",
      "title": "Reddit",
      "url": "https://www.reddit.com",
      "icon_label": "●",
      "color_rgb": [
        1.0,
        0.35,
        0.0
      ]
    }
  ],
  "hidden_apps": []
})";

// The five members without a fallback, at their default values.
constexpr std::string_view kRequiredOnly =
    R"({"menu_position":[-1.0,-1.0],"camera_fov_angle":25.0,"show_system_info":false,)"
    R"("should_show_recenter_hint":true,"auto_sync_monitors":true})";

TEST(AppSettings, default_file_is_byte_exact) {
  EXPECT_EQ(json::to_json(AppSettings{}, json::Style::Pretty), kDefaultFile.substr(1));
  auto back = json::from_json<AppSettings>(kDefaultFile);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, AppSettings{});
}

TEST(AppSettings, default_web_apps_are_the_twelve_built_ins) {
  const auto apps = xr_stage::data::default_web_apps();
  const char* ids[] = {"youtube", "twitch", "google", "maps", "chatgpt", "claude",
                       "github",  "notion", "figma",  "x",    "discord", "reddit"};
  ASSERT_EQ(apps.size(), std::size(ids));
  for (std::size_t i = 0; i < apps.size(); ++i) {
    EXPECT_EQ(apps[i].id, ids[i]);
    EXPECT_EQ(apps[i].url.rfind("https://", 0), 0u) << apps[i].id;
    for (float channel : {apps[i].color_rgb.r, apps[i].color_rgb.g, apps[i].color_rgb.b}) {
      EXPECT_GE(channel, 0.0f);
      EXPECT_LE(channel, 1.0f);
    }
  }
  EXPECT_EQ(apps[10].url, "https://discord.com/app");
}

TEST(AppSettings, members_with_fallbacks_may_be_missing) {
  auto read = json::from_json<AppSettings>(kRequiredOnly);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(*read, AppSettings{});
  EXPECT_EQ(read->passthrough_camera_uid, std::nullopt);
  EXPECT_EQ(read->passthrough_fov_angle, 90.0f);
  EXPECT_TRUE(read->passthrough_enabled);
  EXPECT_EQ(read->web_apps.size(), 12u);
  EXPECT_TRUE(read->hidden_apps.empty());

  // The array form may end after the last member without a fallback.
  auto array =
      json::from_json<AppSettings>(R"([[0.5,0.25],30,"usb-cam",null,60,false,true,false,false])");
  ASSERT_TRUE(array) << array.error().text;
  EXPECT_EQ(array->menu_position, (std::pair{0.5f, 0.25f}));
  EXPECT_EQ(array->camera_fov_angle, 30.0f);
  EXPECT_EQ(array->passthrough_camera_uid, "usb-cam");
  EXPECT_FALSE(array->passthrough_enabled);
  EXPECT_EQ(array->web_apps, xr_stage::data::default_web_apps());
}

TEST(AppSettings, reading_rules) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"menu_position":[-1.0,-1.0],"camera_fov_angle":25.0,)"
       R"("should_show_recenter_hint":true,"auto_sync_monitors":true})",
       "missing field `show_system_info`"},
      {R"({"camera_fov_angle":25.0,"show_system_info":false,"should_show_recenter_hint":true,)"
       R"("auto_sync_monitors":true})",
       "missing field `menu_position` at line 1 column 109"},
      {std::string(kRequiredOnly).replace(kRequiredOnly.find("25.0"), 4, "null"),
       "invalid type: null, expected f32"},
      {std::string(kRequiredOnly).replace(kRequiredOnly.find("[-1.0,-1.0]"), 11, "[-1.0]"),
       "invalid length 1, expected a tuple of size 2"},
      {std::string(kRequiredOnly).replace(kRequiredOnly.find("[-1.0,-1.0]"), 11, "[1,2,3]"),
       "trailing characters"},
      {R"({"passthrough_camera_id":-1,)" + std::string(kRequiredOnly.substr(1)),
       "invalid value: integer `-1`, expected u32"},
      {R"({"web_apps":[{"id":"a","title":"A","url":"https://a","icon_label":"A",)"
       R"("color_rgb":[1,0]}],)" +
           std::string(kRequiredOnly.substr(1)),
       "invalid length 2, expected a tuple of size 3"},
      {R"({"web_apps":[{"id":"a","title":"A","url":"https://a","color_rgb":[1,0,0]}],)" +
           std::string(kRequiredOnly.substr(1)),
       "missing field `icon_label`"},
      {R"({"show_system_info":true,)" + std::string(kRequiredOnly.substr(1)),
       "duplicate field `show_system_info`"},
      {R"([[-1.0,-1.0],25.0,null,null,90.0,true])",
       "invalid length 6, expected struct AppSettings with 11 elements"},
  };
  for (const auto& c : cases) {
    auto read = json::from_json<AppSettings>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().text.rfind(c.error, 0), 0u) << c.text << ": " << read.error().text;
  }
}

TEST(AppSettings, hidden_apps_are_a_set) {
  auto read = json::from_json<AppSettings>(R"({"hidden_apps":["a","a"],)" +
                                           std::string(kRequiredOnly.substr(1)));
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->hidden_apps, std::set<std::string>{"a"});
  EXPECT_NE(json::to_json(*read).find(R"("hidden_apps":["a"])"), std::string::npos);
}

TEST(AppSettings, edited_values_round_trip) {
  AppSettings s;
  s.menu_position = {0.5f, 1.0f};
  s.camera_fov_angle = 42.5f;
  s.passthrough_camera_uid = "\\\\?\\usb#vid_046d";
  s.passthrough_camera_id = 3;
  s.web_apps.erase(s.web_apps.begin() + 1, s.web_apps.end());
  s.web_apps.push_back(
      {"notes", "Notes \"beta\"", "https://example.org/n", "\u270E", {0.1f, 0.2f, 0.3f}});
  s.hidden_apps = {"steam", "firefox"};
  for (auto style : {json::Style::Compact, json::Style::Pretty}) {
    auto back = json::from_json<AppSettings>(json::to_json(s, style));
    ASSERT_TRUE(back) << back.error().text;
    EXPECT_EQ(*back, s);
  }
}

TEST(AppSettingsEdits, saved_web_app_replaces_its_entry_or_goes_first) {
  AppSettings s;
  const WebAppDefinition notes{"notes", "Notes", "https://example.org", "N", {0.1f, 0.2f, 0.3f}};
  xr_stage::data::upsert_web_app(s, notes, std::nullopt);
  EXPECT_EQ(s.web_apps.front(), notes);
  EXPECT_EQ(s.web_apps.size(), 13u);

  // An edit of the third entry keeps it third, also when its id changed.
  WebAppDefinition edited = s.web_apps[2];
  edited.id = "tv";
  edited.title = "Twitch TV";
  xr_stage::data::upsert_web_app(s, edited, std::string("twitch"));
  EXPECT_EQ(s.web_apps[2], edited);
  EXPECT_EQ(s.web_apps.size(), 13u);

  // An entry whose former id is gone is new again.
  xr_stage::data::upsert_web_app(s, notes, std::string("removed"));
  EXPECT_EQ(s.web_apps.front(), notes);
  EXPECT_EQ(s.web_apps.size(), 14u);

  xr_stage::data::reset_web_apps(s);
  EXPECT_EQ(s.web_apps, xr_stage::data::default_web_apps());
}

TEST(AppSettingsEdits, hidden_apps_use_the_lower_case_name) {
  struct Case {
    const char* name;
    const char* lower;
  };
  const Case cases[] = {
      {"Visual Studio Code", "visual studio code"},
      {"ÄRGER", "ärger"},
      {"Ünïcödé ÉDITOR", "ünïcödé éditor"},
      {"ПРИВЕТ", "привет"},
      {"İstanbul", "i\u0307stanbul"},
      {"ΟΔΟΣ", "οδος"},
      {"ΣΑΣ Α", "σας α"},
      {"Bad\xFF"
       "Byte",
       "bad\xFF"
       "byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xr_stage::data::lower_case_name(c.name), c.lower) << c.name;
  }

  AppSettings s;
  xr_stage::data::set_app_visible(s, "Steam", false);
  EXPECT_EQ(s.hidden_apps, std::set<std::string>{"steam"});
  EXPECT_FALSE(xr_stage::data::is_app_visible(s, "STEAM"));
  xr_stage::data::set_app_visible(s, "sTeAm", true);
  EXPECT_TRUE(s.hidden_apps.empty());

  // A hand-written entry with capitals hides nothing.
  s.hidden_apps = {"Firefox"};
  EXPECT_TRUE(xr_stage::data::is_app_visible(s, "Firefox"));
}

TEST(AppSettingsEdits, hide_all_covers_the_whole_catalog_and_counts_only_catalog_apps) {
  std::vector<std::string> catalog;
  for (int i = 0; i < 40; ++i) catalog.push_back("App " + std::to_string(i));
  AppSettings s;
  s.hidden_apps = {"no longer installed"};
  EXPECT_EQ(xr_stage::data::visible_app_count(s, catalog), 40u);

  std::size_t matching = 0;
  for (const auto& app : catalog) matching += xr_stage::data::app_matches_search(app, "APP 3");
  EXPECT_EQ(matching, 11u);  // "App 3" and "App 30" to "App 39"

  xr_stage::data::hide_all_apps(s, catalog);
  EXPECT_EQ(xr_stage::data::visible_app_count(s, catalog), 0u);
  EXPECT_EQ(s.hidden_apps.size(), 41u);
  xr_stage::data::show_all_apps(s);
  EXPECT_EQ(xr_stage::data::visible_app_count(s, catalog), 40u);

  EXPECT_TRUE(xr_stage::data::app_matches_search("Blender", ""));
  EXPECT_TRUE(xr_stage::data::app_matches_search("blender", "BLEND"));
  EXPECT_FALSE(xr_stage::data::app_matches_search("Blender", "gimp"));
}

}  // namespace
