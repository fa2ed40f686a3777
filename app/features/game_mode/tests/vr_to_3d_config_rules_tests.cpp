#include "app/features/game_mode/vr_to_3d_config_rules.h"

#include <gtest/gtest.h>

namespace app::features::game_mode {
namespace {

ConfigDraft loaded_defaults() { return ConfigDraft::fromConfig(*configFromJson(defaultConfig())); }

TEST(ConfigEditorRules, number_fields_keep_only_what_their_form_allows) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      // typed, whole-number field, decimal field
      {"1920", "1920", "1920"}, {"-5", "5", ""}, {"1.5.2", "152", "1.5"},    {"12a3", "123", "12"},
      {"1e5", "15", "1"},       {".", "", "."},  {"0.011", "0011", "0.011"}, {"", "", ""},
  };
  for (const auto& [typed, whole, decimal] : cases) {
    EXPECT_EQ(filterWholeNumber(typed), QString::fromLatin1(whole)) << typed;
    EXPECT_EQ(filterDecimal(typed), QString::fromLatin1(decimal)) << typed;
  }
}

TEST(ConfigEditorRules, loaded_values_show_in_their_shortest_form) {
  const ConfigDraft draft = loaded_defaults();
  EXPECT_EQ(draft.numbers.at("render_width"), "1920");
  EXPECT_EQ(draft.numbers.at("aspect_ratio"), "1.77778");
  EXPECT_EQ(draft.numbers.at("convergence"), "4.0");
  EXPECT_EQ(draft.numbers.at("display_latency"), "0.011");
  EXPECT_EQ(draft.flags.at("auto_focus"), true);
  EXPECT_EQ(draft.names.at("ctrl_toggle_type"), "toggle");
  EXPECT_FALSE(draft.autoLaunch);
  ASSERT_EQ(draft.userSettings.size(), 3u);
  EXPECT_EQ(draft.userSettings[2].depthText, "0.25");
}

TEST(ConfigEditorRules, an_empty_whole_number_keeps_the_file_value_and_an_empty_decimal_fails) {
  ConfigDraft draft = loaded_defaults();
  draft.numbers["render_width"] = "";
  draft.names["pose_reset_key"] = std::nullopt;
  auto config = configFromDraft(draft);
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->toJson()["render_width"].is_null());
  EXPECT_TRUE(config->toJson()["pose_reset_key"].is_null());
  // The file keeps what no control shows.
  EXPECT_TRUE(config->toJson()["framepack_offset"].is_null());
  EXPECT_EQ(config->toJson()["launch_script"], "");

  for (const char* bad : {"", "."}) {
    draft.numbers["fov"] = QString::fromLatin1(bad);
    const auto failed = configFromDraft(draft);
    ASSERT_FALSE(failed) << bad;
    EXPECT_EQ(failed.error().text, QStringLiteral("not a number: \"%1\"").arg(bad));
  }
}

TEST(ConfigEditorRules, a_new_user_setting_needs_depth_and_convergence_text) {
  ConfigDraft draft = loaded_defaults();
  draft.userSettings.push_back({});
  EXPECT_FALSE(configFromDraft(draft));
  draft.userSettings.back().depthText = "0.3";
  draft.userSettings.back().convergenceText = "2";
  auto config = configFromDraft(draft);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->user_settings.back().user_depth, 0.3);
  EXPECT_EQ(config->user_settings.back().user_convergence, 2.0);
  // A loaded entry keeps its last valid depth whatever its text says.
  draft.userSettings[0].depthText = "";
  EXPECT_EQ(configFromDraft(draft)->user_settings[0].user_depth, 0.4);
}

TEST(ConfigEditorRules, auto_launch_writes_the_launch_script) {
  ConfigDraft draft = loaded_defaults();
  draft.autoLaunch = true;
  EXPECT_EQ(configFromDraft(draft)->toJson()["launch_script"], "xdg-open orvelxr://steamvr");
  auto config = *configFromJson(defaultConfig());
  config.set("launch_script", "start orvelxr://steamvr");
  EXPECT_FALSE(ConfigDraft::fromConfig(config).autoLaunch);
}

TEST(ConfigEditorRules, subtitles_and_display_card_texts) {
  const auto subtitle = [](UserSettingDraft entry) {
    return userSettingSubtitle(entry, "Load:", "Store:", "Type:", "No configuration");
  };
  EXPECT_EQ(subtitle({}), "No configuration");
  EXPECT_EQ(subtitle({QStringLiteral("VK_NUMPAD1"), std::nullopt, QStringLiteral("switch")}),
            QString::fromUtf8("Load: NUMPAD1 \u2022 Type: Switch"));
  EXPECT_EQ(subtitle({QStringLiteral("VK_F1"), QStringLiteral("XINPUT_GAMEPAD_DPAD_UP"),
                      QStringLiteral("")}),
            QString::fromUtf8("Load: F1 \u2022 Store: DPAD UP \u2022 Type: "));
  EXPECT_EQ(displayCardText("Glasses", 3840, 1080, "2"), "Glasses (3840x1080) (Index:2)");
}

}  // namespace
}  // namespace app::features::game_mode
