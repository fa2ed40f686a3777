#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/data/placement.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using common_kox::data::ArDisplaySetupState;
using common_kox::data::Placement;
using common_kox::data::RenderingWindow;
using common_kox::data::RiRididDisplaySetup;
namespace kind = common_kox::data::rendering_window_type;

template <class T>
std::string read_error(std::string_view text) {
  auto r = json::from_json<T>(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

RenderingWindow left_monitor() {
  RenderingWindow w;
  w.id = 1;
  w.name = "DP-1";
  w.friendly_name = "Left";
  w.x = -1920;
  w.width = 1920;
  w.height = 1080;
  w.scale_factor = 1.0;
  w.window_type = kind::Display{0.0f, 60.0f, true};
  return w;
}

// One setup of one screen, turned about Y, and an empty setup.
RiRididDisplaySetup desk_store() {
  ArDisplaySetupState state;
  state.transform.translation = {0.5f, 1.0f, -2.0f};
  state.transform.rotation = glm::quat(0.8f, 0.0f, 0.6f, 0.0f);
  state.rendering_window = left_monitor();
  state.curvature = 0.25f;
  RiRididDisplaySetup store;
  store.insert_setup("desk", {state});
  store.insert_setup("empty", {});
  return store;
}

constexpr std::string_view kDeskCompact =
    R"({"setups":{"desk":[{"transform":{"translation":[0.5,1.0,-2.0],"rotation":[0.0,0.6,0.0,0.8],)"
    R"("scale":[1.0,1.0,1.0]},"rendering_window":{"id":1,"name":"DP-1","friendly_name":"Left",)"
    R"("x":-1920,"y":0,"width":1920,"height":1080,"scale_factor":1.0,"window_type":{"Display":)"
    R"({"rotation":0.0,"refresh_rate":60.0,"is_primary":true}},"properties":{"enabled":true,)"
    R"("capture_resolution":"R1080p","capture_fps":"F60"},"pipewire_node_id":null},)"
    R"("curvature":0.25,"corner_radius":0.015}],"empty":[]}})";

constexpr std::string_view kDeskPretty = R"({
  "setups": {
    "desk": [
      {
        "transform": {
          "translation": [
            0.5,
            1.0,
            -2.0
          ],
          "rotation": [
            0.0,
            0.6,
            0.0,
            0.8
          ],
          "scale": [
            1.0,
            1.0,
            1.0
          ]
        },
        "rendering_window": {
          "id": 1,
          "name": "DP-1",
          "friendly_name": "Left",
          "x": -1920,
          "y": 0,
          "width": 1920,
          "height": 1080,
          "scale_factor": 1.0,
          "window_type": {
            "Display": {
              "rotation": 0.0,
              "refresh_rate": 60.0,
              "is_primary": true
            }
          },
          "properties": {
            "enabled": true,
            "capture_resolution": "R1080p",
            "capture_fps": "F60"
          },
          "pipewire_node_id": null
        },
        "curvature": 0.25,
        "corner_radius": 0.015
      }
    ],
    "empty": []
  }
})";

// A state whose placement and screen are given; `rest` follows the screen.
std::string state_text(std::string_view transform, std::string_view rest) {
  return "{\"transform\":" + std::string(transform) +
         ",\"rendering_window\":" + left_monitor().encode_to_json() + std::string(rest) + "}";
}

TEST(DisplaySetupJson, store_is_written_compact_and_pretty_and_reads_back) {
  const RiRididDisplaySetup store = desk_store();
  EXPECT_EQ(json::to_json(store), kDeskCompact);
  EXPECT_EQ(json::to_json(store, json::Style::Pretty), kDeskPretty);
  EXPECT_EQ(json::from_json<RiRididDisplaySetup>(kDeskCompact), store);
  EXPECT_EQ(json::from_json<RiRididDisplaySetup>(kDeskPretty), store);

  // A new store, as the file of a first start holds it.
  EXPECT_EQ(json::to_json(RiRididDisplaySetup{}), R"({"setups":{}})");
  EXPECT_EQ(json::to_json(RiRididDisplaySetup{}, json::Style::Pretty), "{\n  \"setups\": {}\n}");
  EXPECT_EQ(json::from_json<RiRididDisplaySetup>("{\n  \"setups\": {}\n}\n"),
            RiRididDisplaySetup{});
  EXPECT_EQ(common_kox::data::kDisplaySetupsResourceName, "ar_space_display_setups");
}

TEST(DisplaySetupJson, missing_keys_take_their_defaults_or_fail) {
  auto state = json::from_json<ArDisplaySetupState>(state_text("{}", R"(,"curvature":0.5)"));
  ASSERT_TRUE(state) << state.error().text;
  EXPECT_EQ(state->corner_radius, 0.015f);
  EXPECT_EQ(state->curvature, 0.5f);
  EXPECT_EQ(state->transform, Placement{});
  EXPECT_EQ(state->transform.rotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(state->transform.scale, glm::vec3(1.0f));
  EXPECT_EQ(state->rendering_window, left_monitor());

  // Further keys are skipped; the four fields are read in any order.
  auto extra = json::from_json<ArDisplaySetupState>(
      state_text(R"({"scale":[2,2,2],"mirror":true})",
                 R"(,"corner_radius":0,"panel":{"material":[1,2]},"curvature":-1e-3)"));
  ASSERT_TRUE(extra) << extra.error().text;
  EXPECT_EQ(extra->transform.scale, glm::vec3(2.0f));
  EXPECT_EQ(extra->transform.translation, glm::vec3(0.0f));
  EXPECT_EQ(extra->corner_radius, 0.0f);
  EXPECT_EQ(extra->curvature, -0.001f);

  struct Case {
    std::string text;
    std::string error;
  };
  const std::string monitor = left_monitor().encode_to_json();
  const Case cases[] = {
      {state_text("{}", ""), "missing field `curvature` at line 1 column "},
      {R"({"curvature":1,"rendering_window":)" + monitor + "}",
       "missing field `transform` at line 1 column "},
      {R"({"transform":{},"curvature":1})", "missing field `rendering_window` at line 1 column 30"},
      {state_text(R"({"rotation":[0,0,1]})", R"(,"curvature":0)"),
       "invalid length 3, expected a tuple of size 4 at line 1 column 32"},
      {state_text(R"({"translation":[0,0,0,0]})", R"(,"curvature":0)"),
       "trailing characters at line 1 column 36"},
      {state_text(R"({"scale":2})", R"(,"curvature":0)"),
       "invalid type: integer `2`, expected a tuple of size 3 at line 1 column 23"},
      {state_text(R"({"scale":[1,1,1],"scale":[1,1,1]})", R"(,"curvature":0)"),
       "duplicate field `scale` at line 1 column 38"},
      {state_text("{}", R"(,"curvature":null)"), "invalid type: null, expected f32"},
      {state_text("{}", R"(,"curvature":1,"curvature":2)"), "duplicate field `curvature`"},
      {state_text("[]", R"(,"curvature":1e39)"),
       "invalid value: floating point `1e+39`, expected f32"},
      {state_text("null", R"(,"curvature":1)"),
       "invalid type: null, expected struct Placement at line 1 column 17"},
  };
  for (const auto& c : cases) {
    const std::string error = read_error<ArDisplaySetupState>(c.text);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
}

TEST(DisplaySetupJson, store_reading_rules) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{}", "missing field `setups` at line 1 column 2"},
      {R"({"setups":{},"setups":{}})", "duplicate field `setups` at line 1 column 22"},
      {R"({"Setups":{}})", "missing field `setups` at line 1 column 13"},
      {R"({"setups":[]})", "invalid type: sequence, expected a map at line 1 column 11"},
      {R"({"setups":{"a":{}}})", "invalid type: map, expected a sequence at line 1 column 16"},
      {R"({"setups":{"a":[{}]}})", "missing field `transform` at line 1 column 18"},
      {"[]",
       "invalid length 0, expected struct RiRididDisplaySetup with 1 element at line 1 "
       "column 2"},
      {R"([{},{}])", "trailing characters at line 1 column 5"},
      {R"({"setups":{}} {"setups":{}})", "trailing characters at line 1 column 15"},
      {R"({"setups":{}},)", "trailing characters at line 1 column 14"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<RiRididDisplaySetup>(c.text), c.error) << c.text;
  }

  // Unknown keys are skipped, the array form holds the one value, and a name given twice keeps
  // its later list.
  const std::string one = state_text("{}", R"(,"curvature":1)");
  const std::string two = state_text("{}", R"(,"curvature":2)");
  auto store = json::from_json<RiRididDisplaySetup>(R"({"version":3,"setups":{"a":[)" + one +
                                                    R"(],"b":[],"a":[)" + two + "," + one + "]}}");
  ASSERT_TRUE(store) << store.error().text;
  ASSERT_EQ(store->setups.size(), 2u);
  ASSERT_EQ(store->setups.at("a").size(), 2u);
  EXPECT_EQ(store->setups.at("a")[0].curvature, 2.0f);
  EXPECT_EQ(store->setups.at("a")[1].curvature, 1.0f);
  EXPECT_EQ(json::from_json<RiRididDisplaySetup>(R"([{"b":[]}])")->setups.count("b"), 1u);
}

TEST(DisplaySetupJson, array_forms) {
  const std::string monitor = left_monitor().encode_to_json();
  auto three = json::from_json<ArDisplaySetupState>("[{}," + monitor + ",0.5]");
  ASSERT_TRUE(three) << three.error().text;
  EXPECT_EQ(three->corner_radius, 0.015f);
  EXPECT_EQ(json::from_json<ArDisplaySetupState>("[[]," + monitor + ",0.5,0.1]")->corner_radius,
            0.1f);
  const std::string two = "[{}," + monitor + "]";
  EXPECT_EQ(
      read_error<ArDisplaySetupState>(two),
      "invalid length 2, expected struct ArDisplaySetupState with 4 elements at line 1 column " +
          std::to_string(two.size()));

  // A placement reads from an array too, each value optional like its key.
  auto placement = json::from_json<Placement>("[[1,2,3]]");
  ASSERT_TRUE(placement) << placement.error().text;
  EXPECT_EQ(placement->translation, glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(placement->scale, glm::vec3(1.0f));
  EXPECT_EQ(json::from_json<Placement>("[]"), Placement{});
  EXPECT_EQ(read_error<Placement>("[[0,0,0],[0,0,0,1],[1,1,1],[]]"),
            "trailing characters at line 1 column 28");
}

TEST(DisplaySetupJson, non_finite_values_never_reach_the_file) {
  RiRididDisplaySetup store = desk_store();
  store.setups.at("desk")[0].curvature = std::nanf("");
  // The plain writer gives null, which the reader refuses; the store writes through the checked
  // writer, which refuses the value and leaves the file as it was.
  const std::string plain = json::to_json(store, json::Style::Pretty);
  EXPECT_NE(plain.find("\"curvature\": null"), std::string::npos);
  EXPECT_FALSE(json::from_json<RiRididDisplaySetup>(plain));
  EXPECT_FALSE(json::to_json_checked(store, json::Style::Pretty));
  store.setups.at("desk")[0].curvature = 0.0f;
  store.setups.at("desk")[0].transform.rotation.w = INFINITY;
  EXPECT_FALSE(json::to_json_checked(store, json::Style::Compact));
}

TEST(DisplaySetup, setups_are_replaced_removed_and_listed) {
  RiRididDisplaySetup store = desk_store();
  ArDisplaySetupState web;
  web.rendering_window.id = 9;
  web.rendering_window.window_type = kind::WebApp{"https://example.org", "Example"};
  ArDisplaySetupState second = web;
  second.rendering_window.id = 10;

  store.insert_setup("desk", {web, second});
  ASSERT_EQ(store.setups.size(), 2u);
  const auto windows = store.rendering_windows("desk");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].id, 9u);
  EXPECT_EQ(windows[1].id, 10u);
  EXPECT_TRUE(store.setups.count("empty"));

  EXPECT_TRUE(store.rendering_windows("Desk").empty());
  EXPECT_TRUE(store.rendering_windows("empty").empty());
  store.remove_setup("missing");
  EXPECT_EQ(store.setups.size(), 2u);
  store.remove_setup("desk");
  EXPECT_EQ(json::to_json(store), R"({"setups":{"empty":[]}})");
}

}  // namespace
