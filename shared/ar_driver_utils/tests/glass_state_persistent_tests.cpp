#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using ar_driver_utils::data::AxisPair;
using ar_driver_utils::data::default_axis_pairs;
using ar_driver_utils::data::glass_state_file_name;
using ar_driver_utils::data::glass_state_resource_name;
using ar_driver_utils::data::GlassStatePersistent;
using ar_driver_utils::data::YawPitchRoll;

std::string read_error(std::string_view text) {
  auto r = json::from_json<GlassStatePersistent>(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

constexpr std::string_view kRequiredKeys =
    R"("pause_3dof":true,"yaw_sensitivity":2,"invert_yaw":true,"pitch_sensitivity":0.5,)"
    R"("invert_pitch":false,"roll_sensitivity":1.5,"invert_roll":true,)"
    R"("glasses_sensitivity":0.75,"six_dof_sensitivity":3,"pause_6dof":true)";

TEST(GlassStatePersistentJson, default_state_in_the_file_form) {
  const auto state = GlassStatePersistent::default_for("Rokid Max");
  EXPECT_EQ(json::to_json(state, json::Style::Pretty),
            "{\n"
            "  \"name\": \"Rokid Max\",\n"
            "  \"pause_3dof\": false,\n"
            "  \"yaw_sensitivity\": 1.0,\n"
            "  \"invert_yaw\": false,\n"
            "  \"pitch_sensitivity\": 1.0,\n"
            "  \"invert_pitch\": false,\n"
            "  \"roll_sensitivity\": 1.0,\n"
            "  \"invert_roll\": false,\n"
            "  \"glasses_sensitivity\": 1.0,\n"
            "  \"six_dof_sensitivity\": 5.0,\n"
            "  \"pause_6dof\": false,\n"
            "  \"auto_electrochromic_film\": false,\n"
            "  \"axis_pairs\": [\n"
            "    [\n"
            "      \"yaw\",\n"
            "      \"yaw\"\n"
            "    ],\n"
            "    [\n"
            "      \"pitch\",\n"
            "      \"pitch\"\n"
            "    ],\n"
            "    [\n"
            "      \"roll\",\n"
            "      \"roll\"\n"
            "    ]\n"
            "  ],\n"
            "  \"has_completed_imu_onboarding\": false\n"
            "}");
  EXPECT_EQ(state, GlassStatePersistent{.name = "Rokid Max"});
}

TEST(GlassStatePersistentJson, compact_form_and_round_trips) {
  GlassStatePersistent state = GlassStatePersistent::default_for("XREAL \"Air\"\t2");
  state.yaw_sensitivity = 0.1f;
  state.six_dof_sensitivity = 1e-7f;
  state.axis_pairs = {};
  state.has_completed_imu_onboarding = true;
  const std::string compact = json::to_json(state);
  EXPECT_EQ(compact,
            R"({"name":"XREAL \"Air\"\t2","pause_3dof":false,"yaw_sensitivity":0.1,)"
            R"("invert_yaw":false,"pitch_sensitivity":1.0,"invert_pitch":false,)"
            R"("roll_sensitivity":1.0,"invert_roll":false,"glasses_sensitivity":1.0,)"
            R"("six_dof_sensitivity":1e-7,"pause_6dof":false,"auto_electrochromic_film":false,)"
            R"("axis_pairs":[],"has_completed_imu_onboarding":true})");
  EXPECT_EQ(json::from_json<GlassStatePersistent>(compact), state);
  const std::string pretty = json::to_json(state, json::Style::Pretty);
  EXPECT_NE(pretty.find("\"axis_pairs\": [],\n"), std::string::npos);  // empty list as []
  EXPECT_EQ(json::from_json<GlassStatePersistent>(pretty), state);
}

TEST(GlassStatePersistentJson, members_of_a_newer_build_are_written_back_after_the_known_ones) {
  const std::string newer = "{" + std::string(kRequiredKeys) +
                            R"(,"newer_version_field":{"levels":[1, 2.50]},"name":"Air",)"
                            R"("also_new":"x"})";
  auto read = json::from_json<GlassStatePersistent>(newer);
  ASSERT_TRUE(read.has_value()) << read.error().text;
  EXPECT_EQ(read->name, "Air");
  const std::string written = json::to_json(*read);
  EXPECT_NE(written.find(R"("has_completed_imu_onboarding":false,)"
                         R"("newer_version_field":{"levels":[1, 2.50]},"also_new":"x"})"),
            std::string::npos)
      << written;
  // A reset leaves them too: they are the newer build's, not this one's.
  read->reset_keeping_name();
  EXPECT_EQ(json::from_json<GlassStatePersistent>(json::to_json(*read, json::Style::Pretty))
                ->unknown_members,
            (json::UnknownMembers{{"newer_version_field", R"({"levels":[1, 2.50]})"},
                                  {"also_new", R"("x")"}}));
}

TEST(GlassStatePersistentJson, missing_keys_take_their_defaults_or_fail) {
  auto only_required =
      json::from_json<GlassStatePersistent>("{" + std::string(kRequiredKeys) + "}");
  ASSERT_TRUE(only_required.has_value()) << only_required.error().text;
  EXPECT_EQ(only_required->name, "");
  EXPECT_FALSE(only_required->auto_electrochromic_film);
  EXPECT_EQ(only_required->axis_pairs, default_axis_pairs());
  EXPECT_FALSE(only_required->has_completed_imu_onboarding);
  EXPECT_EQ(only_required->yaw_sensitivity, 2.0f);
  EXPECT_EQ(only_required->six_dof_sensitivity, 3.0f);

  auto unknown_skipped = json::from_json<GlassStatePersistent>(
      R"({"axis_pairs":[["yaw","roll"]],"name":"N","later":{"a":[1]},)" +
      std::string(kRequiredKeys) + "}");
  ASSERT_TRUE(unknown_skipped.has_value()) << unknown_skipped.error().text;
  EXPECT_EQ(unknown_skipped->axis_pairs, (std::vector<AxisPair>{{"yaw", "roll"}}));

  const std::pair<std::string, std::string_view> errors[] = {
      {R"({"name":"N","yaw_sensitivity":1})", "missing field `pause_3dof` at line 1 column 32"},
      {"{" + std::string(kRequiredKeys).substr(18) + "}",
       "missing field `pause_3dof` at line 1 column 195"},
      {R"({"pause_3dof":true,"pause_3dof":true})",
       "duplicate field `pause_3dof` at line 1 column 32"},
      {R"({"pause_3dof":1})", "invalid type: integer `1`, expected a boolean at line 1 column 15"},
      {R"({"name":7})", "invalid type: integer `7`, expected a string at line 1 column 9"},
      {R"({"axis_pairs":[["yaw"]]})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 22"},
      {R"({"axis_pairs":[["yaw","yaw","yaw"]]})", "trailing characters at line 1 column 29"},
      {R"({"yaw_sensitivity":null})", "invalid type: null, expected f32 at line 1 column 23"},
      {"true",
       "invalid type: boolean `true`, expected struct GlassStatePersistent at line 1 column 4"},
  };
  for (const auto& [text, error] : errors) EXPECT_EQ(read_error(text), error) << text;
}

TEST(GlassStatePersistentJson, array_form_may_leave_out_trailing_defaults) {
  const std::string eleven = R"(["G", false, 1, false, 1, false, 1, false, 1, 5, false)";
  auto short_form = json::from_json<GlassStatePersistent>(eleven + "]");
  ASSERT_TRUE(short_form.has_value()) << short_form.error().text;
  EXPECT_EQ(*short_form, GlassStatePersistent::default_for("G"));

  auto full = json::from_json<GlassStatePersistent>(eleven + R"(, true, [["roll", "yaw"]], true])");
  ASSERT_TRUE(full.has_value()) << full.error().text;
  EXPECT_TRUE(full->auto_electrochromic_film);
  EXPECT_EQ(full->axis_pairs, (std::vector<AxisPair>{{"roll", "yaw"}}));
  EXPECT_TRUE(full->has_completed_imu_onboarding);

  EXPECT_EQ(read_error(R"(["G", false, 1])"),
            "invalid length 3, expected struct GlassStatePersistent with 14 elements at line 1 "
            "column 15");
  EXPECT_EQ(read_error(eleven + ", true, [], true, 1]"), "trailing characters at line 1 column 73");
}

TEST(GlassStatePersistentJson, non_finite_sensitivity_is_refused_when_writing_a_file) {
  GlassStatePersistent state = GlassStatePersistent::default_for("G");
  state.glasses_sensitivity = std::numeric_limits<float>::infinity();
  EXPECT_NE(json::to_json(state).find(R"("glasses_sensitivity":null)"), std::string::npos);
  EXPECT_FALSE(json::to_json_checked(state, json::Style::Pretty).has_value());
}

TEST(GlassStatePersistentAxisPairs, remaps_inverts_and_scales) {
  struct Case {
    std::vector<AxisPair> pairs;
    YawPitchRoll expected;  // for the inputs yaw 1, pitch 2, roll 3, no inversion, scale 1
  };
  const Case cases[] = {
      {default_axis_pairs(), {1, 2, 3}},
      {{}, {1, 2, 3}},
      {{{"yaw", "roll"}, {"roll", "yaw"}}, {3, 2, 1}},
      {{{"pitch", "Pitch"}}, {1, 1, 3}},                  // an unknown source means yaw
      {{{"Pitch", "roll"}}, {1, 2, 3}},                   // an unknown output axis has no effect
      {{{"roll", "pitch"}, {"roll", "yaw"}}, {1, 2, 2}},  // only the first pair counts
      {{{"yaw", "pitch"}, {"pitch", "pitch"}, {"roll", "pitch"}}, {2, 2, 2}},
      {{{"roll", ""}}, {1, 2, 1}},
  };
  for (const auto& c : cases) {
    GlassStatePersistent state;
    state.axis_pairs = c.pairs;
    EXPECT_EQ(state.apply_axis_pairs(1, 2, 3), c.expected) << json::to_json(c.pairs);
  }

  GlassStatePersistent tuned;
  tuned.invert_yaw = true;
  tuned.yaw_sensitivity = 2.0f;
  tuned.invert_roll = true;
  tuned.pitch_sensitivity = 0.5f;
  tuned.glasses_sensitivity = 9.0f;  // not part of the remapping
  tuned.six_dof_sensitivity = 9.0f;
  tuned.axis_pairs = {{"roll", "yaw"}};
  EXPECT_EQ(tuned.apply_axis_pairs(0.25f, 4.0f, 8.0f), (YawPitchRoll{-0.5f, 2.0f, -0.25f}));
}

TEST(GlassStatePersistentOperations, default_pairs_and_resets) {
  GlassStatePersistent state;
  state.axis_pairs = {};
  state.ensure_default_axis_pairs();
  EXPECT_EQ(state.axis_pairs, default_axis_pairs());
  EXPECT_EQ(default_axis_pairs(),
            (std::vector<AxisPair>{{"yaw", "yaw"}, {"pitch", "pitch"}, {"roll", "roll"}}));

  state.axis_pairs = {{"yaw", "roll"}};  // lacks two axes, still left as it is
  state.ensure_default_axis_pairs();
  EXPECT_EQ(state.axis_pairs, (std::vector<AxisPair>{{"yaw", "roll"}}));

  GlassStatePersistent changed = GlassStatePersistent::default_for(" Air  2 ");
  changed.pause_3dof = changed.pause_6dof = changed.invert_pitch = true;
  changed.auto_electrochromic_film = changed.has_completed_imu_onboarding = true;
  changed.roll_sensitivity = 3.0f;
  changed.six_dof_sensitivity = 0.0f;
  changed.axis_pairs = {};
  changed.reset_keeping_name();
  EXPECT_EQ(changed, GlassStatePersistent::default_for(" Air  2 "));
}

TEST(GlassStateFileName, blanks_become_underscores_and_unsafe_characters_are_encoded) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Rokid Max", "glasses_state_Rokid_Max"},
      {"", "glasses_state_"},
      {"  XREAL  Air ", "glasses_state___XREAL__Air_"},
      {"Viture Pro 2.0", "glasses_state_Viture_Pro_2.0"},  // a lone dot stays
      {"Ünïcode-Name_(1)", "glasses_state_Ünïcode-Name_(1)"},
      {"../../etc/passwd", "glasses_state_%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
      {"a...b", "glasses_state_a%2E%2E%2Eb"},
      {"..", "glasses_state_%2E%2E"},
      {"C:\\Users\\x", "glasses_state_C:%5CUsers%5Cx"},
      {"tab\there", "glasses_state_tab%09here"},
      {std::string_view("nul\0byte", 8), "glasses_state_nul%00byte"},
      {"line\nfeed\x7F", "glasses_state_line%0Afeed%7F"},
      {"100% Air", "glasses_state_100%25_Air"},
      {"%2F", "glasses_state_%252F"},  // "%" is encoded too, so no two names meet
  };
  for (const auto& [name, resource] : cases) {
    EXPECT_EQ(glass_state_resource_name(name), resource);
    const std::string file = glass_state_file_name(name);
    EXPECT_EQ(file, std::string(resource) + ".json");
    // The file stays directly inside its folder.
    const std::filesystem::path joined = std::filesystem::path("/storage") / file;
    EXPECT_EQ(joined.parent_path(), "/storage") << name;
    EXPECT_EQ(joined.lexically_normal().parent_path(), "/storage") << name;
  }
}

}  // namespace
