#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shared/common_kox/data/rendering_window.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using common_kox::data::DisplayFinder;
using common_kox::data::Fps;
using common_kox::data::RenderingWindow;
using common_kox::data::RenderingWindowProperties;
using common_kox::data::RenderingWindowType;
using common_kox::data::Resolution;
namespace kind = common_kox::data::rendering_window_type;

// The keys and values of a valid record, in declaration order; `record_with` changes one.
const std::vector<std::pair<std::string, std::string>> kValidRecord = {
    {"id", "7"},
    {"name", R"("\\\\.\\DISPLAY2")"},
    {"friendly_name", R"("Dell U2720Q")"},
    {"x", "-1920"},
    {"y", "0"},
    {"width", "1920"},
    {"height", "1080"},
    {"scale_factor", "1.5"},
    {"window_type", R"({"Display":{"rotation":90.0,"refresh_rate":59.94,"is_primary":true}})"},
    {"properties", R"({"enabled":false,"capture_resolution":"R2160p","capture_fps":"F120"})"},
    {"pipewire_node_id", "42"},
};

// The valid record with `key` set to `value`; an empty value drops the key, as do `dropped`.
std::string record_with(std::string_view key, std::string_view value,
                        std::initializer_list<std::string_view> dropped = {}) {
  std::string out = "{";
  for (const auto& [k, v] : kValidRecord) {
    const std::string_view written = k == key ? value : std::string_view(v);
    if (written.empty() || std::find(dropped.begin(), dropped.end(), k) != dropped.end()) continue;
    if (out.size() > 1) out += ',';
    out += '"' + k + "\":" + std::string(written);
  }
  return out + '}';
}

std::string read_error(std::string_view text) {
  auto r = json::from_json<RenderingWindow>(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

RenderingWindow web_app() {
  RenderingWindow w;
  w.id = 4294967295u;
  w.name = "app \"ü\"";
  w.friendly_name = "Chat\n";
  w.x = -2147483647 - 1;
  w.y = 2147483647;
  w.width = 800;
  w.height = 600;
  w.scale_factor = 0.1;
  w.window_type = kind::WebApp{"https://example.org/?a=1&b=2", "Example"};
  w.properties = {false, Resolution::Captured, Fps::F75};
  w.pipewire_node_id = 0;
  return w;
}

TEST(RenderingWindowJson, default_is_written_compactly_and_reads_back) {
  constexpr std::string_view kDefault =
      R"({"id":0,"name":"","friendly_name":"","x":0,"y":0,"width":0,"height":0,)"
      R"("scale_factor":0.0,"window_type":{"Display":{"rotation":0.0,"refresh_rate":60.0,)"
      R"("is_primary":false}},"properties":{"enabled":true,"capture_resolution":"R1080p",)"
      R"("capture_fps":"F60"},"pipewire_node_id":null})";
  const RenderingWindow defaults;
  EXPECT_EQ(defaults.encode_to_json(), kDefault);
  EXPECT_EQ(RenderingWindow::decode_from_json(kDefault), defaults);

  EXPECT_EQ(json::to_json(RenderingWindowType{}),
            R"({"Display":{"rotation":0.0,"refresh_rate":60.0,"is_primary":false}})");
  EXPECT_EQ(json::to_json(RenderingWindowProperties{}),
            R"({"enabled":true,"capture_resolution":"R1080p","capture_fps":"F60"})");
  EXPECT_EQ(common_kox::data::default_fps(), Fps::F60);
  EXPECT_EQ(common_kox::data::default_resolution(), Resolution::R1080p);
}

TEST(RenderingWindowJson, every_kind_is_written_in_its_form_and_reads_back) {
  RenderingWindow picked = web_app();
  picked.window_type = kind::PickedTarget{true};
  picked.pipewire_node_id.reset();
  EXPECT_EQ(web_app().encode_to_json(),
            R"({"id":4294967295,"name":"app \"ü\"","friendly_name":"Chat\n",)"
            R"("x":-2147483648,"y":2147483647,"width":800,"height":600,"scale_factor":0.1,)"
            R"("window_type":{"WebApp":{"url":"https://example.org/?a=1&b=2","title":"Example"}},)"
            R"("properties":{"enabled":false,"capture_resolution":"Captured","capture_fps":"F75"},)"
            R"("pipewire_node_id":0})");
  EXPECT_EQ(json::to_json(picked.window_type), R"({"PickedTarget":{"is_window":true}})");

  auto display = RenderingWindow::decode_from_json(record_with("", ""));
  ASSERT_TRUE(display);
  EXPECT_EQ(display->window_type, RenderingWindowType(kind::Display{90.0f, 59.94f, true}));
  EXPECT_EQ(display->x, -1920);
  EXPECT_EQ(display->pipewire_node_id, 42u);

  for (const RenderingWindow& w : {web_app(), picked, *display, RenderingWindow{}}) {
    EXPECT_EQ(RenderingWindow::decode_from_json(w.encode_to_json()), w);
    EXPECT_EQ(json::from_json<RenderingWindow>(json::to_json(w, json::Style::Pretty)), w);
  }
}

TEST(RenderingWindowJson, reading_takes_what_the_rules_allow) {
  auto read = [](const std::string& text) {
    auto r = json::from_json<RenderingWindow>(text);
    EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text);
    return r.value_or(RenderingWindow{});
  };
  EXPECT_EQ(read(record_with("pipewire_node_id", "")).pipewire_node_id, std::nullopt);
  EXPECT_EQ(read(record_with("pipewire_node_id", "null")).pipewire_node_id, std::nullopt);
  EXPECT_EQ(read(record_with("scale_factor", "1")).scale_factor, 1.0);
  EXPECT_EQ(read(record_with("scale_factor", "-2e-1")).scale_factor, -0.2);
  EXPECT_EQ(read(record_with("x", "-2147483648")).x, -2147483647 - 1);
  EXPECT_EQ(read(record_with("id", "4294967295")).id, 4294967295u);
  EXPECT_EQ(read(record_with("window_type", R"({"Display":{"rotation":180,"refresh_rate":75,)"
                                            R"("is_primary":false}})"))
                .window_type,
            RenderingWindowType(kind::Display{180.0f, 75.0f, false}));
  EXPECT_EQ(read(record_with("window_type", R"({"Display":[270,144.0,true]})")).window_type,
            RenderingWindowType(kind::Display{270.0f, 144.0f, true}));
  EXPECT_EQ(read(record_with("properties",
                             R"({"capture_fps":{"F30":null},"enabled":true,"capture_resolution":)"
                             R"("R480p","extra":[1,{"k":null}]})"))
                .properties,
            (RenderingWindowProperties{true, Resolution::R480p, Fps::F30}));
  EXPECT_EQ(read(record_with("properties", R"([true,"R4320p","F90"])")).properties,
            (RenderingWindowProperties{true, Resolution::R4320p, Fps::F90}));

  // Keys in any order, unknown keys skipped with their values, white space around the record.
  auto shuffled = json::from_json<RenderingWindow>(
      " {\"pipewire_node_id\":null,\"unknown\":{\"id\":[1,2]},\"properties\":" +
      kValidRecord[9].second + ",\"window_type\":" + kValidRecord[8].second +
      R"(,"scale_factor":2,"height":1,"width":2,"y":-3,"x":4,"friendly_name":"f","name":"n",)"
      "\"id\":9}\n\t ");
  ASSERT_TRUE(shuffled) << shuffled.error().text;
  EXPECT_EQ(shuffled->id, 9u);
  EXPECT_EQ(shuffled->y, -3);
  EXPECT_EQ(shuffled->name, "n");
}

TEST(RenderingWindowJson, reading_refuses_what_the_rules_forbid) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{}", "missing field `id` at line 1 column 2"},
      {record_with("properties", ""), "missing field `properties` at line 1 column "},
      {record_with("y", "", {"x", "width"}), "missing field `x` at line 1 column "},
      {record_with("window_type", ""), "missing field `window_type` at line 1 column "},
      {R"({"id":1,"id":2})", "duplicate field `id` at line 1 column 13"},
      {record_with("width", "-1"), "invalid value: integer `-1`, expected u32 at line 1 column "},
      {record_with("id", "4294967296"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 16"},
      {record_with("x", "2147483648"), "invalid value: integer `2147483648`, expected i32"},
      {record_with("y", "-2147483649"), "invalid value: integer `-2147483649`, expected i32"},
      {record_with("width", "1.5"), "invalid type: floating point `1.5`, expected u32"},
      {record_with("height", "1.0"), "invalid type: floating point `1.0`, expected u32"},
      {record_with("height", "1e3"), "invalid type: floating point `1000.0`, expected u32"},
      {record_with("pipewire_node_id", "-1"), "invalid value: integer `-1`, expected u32"},
      {record_with("id", R"("7")"), "invalid type: string \"7\", expected u32"},
      {record_with("name", "5"), "invalid type: integer `5`, expected a string"},
      {record_with("scale_factor", "null"), "invalid type: null, expected f64"},
      {record_with("window_type", R"("Display")"),
       "invalid type: unit variant, expected struct variant"},
      {record_with("window_type", R"("WebApp")"),
       "invalid type: unit variant, expected struct variant"},
      {record_with("window_type", "3"), "expected value"},
      {record_with("window_type", R"({"Monitor":{}})"),
       "unknown variant `Monitor`, expected one of `Display`, `PickedTarget`, `WebApp`"},
      {record_with("window_type", R"({"Display":null})"),
       "invalid type: null, expected struct variant RenderingWindowType::Display"},
      {record_with("window_type", R"({"PickedTarget":{}})"), "missing field `is_window`"},
      {record_with("window_type", R"({"PickedTarget":{"is_window":1}})"),
       "invalid type: integer `1`, expected a boolean"},
      {record_with("window_type", R"({"PickedTarget":{"is_window":true},"WebApp":{}})"),
       "expected value"},
      {record_with("window_type", R"({"Display":[0.0,60.0]})"),
       "invalid length 2, expected struct variant RenderingWindowType::Display with 3 elements"},
      {record_with("window_type", R"({"PickedTarget":[]})"),
       "invalid length 0, expected struct variant RenderingWindowType::PickedTarget with 1 "
       "element"},
      {record_with("window_type", R"({"WebApp":["u"]})"),
       "invalid length 1, expected struct variant RenderingWindowType::WebApp with 2 elements"},
      {record_with("window_type", R"({"WebApp":"u"})"),
       "invalid type: string \"u\", expected struct variant RenderingWindowType::WebApp"},
      {record_with("properties", R"({"enabled":true,"capture_resolution":"R1080p",)"
                                 R"("capture_fps":"60"})"),
       "unknown variant `60`, expected one of `F30`, `F60`, `F75`, `F90`, `F120`"},
      {record_with("properties", R"({"enabled":true,"capture_resolution":"1080p",)"
                                 R"("capture_fps":"F60"})"),
       "unknown variant `1080p`, expected one of `R480p`, `R720p`, `R1080p`, `R1440p`, "
       "`R2160p`, `R4320p`, `Captured`"},
      {record_with("properties", R"({"enabled":"true","capture_resolution":"R1080p",)"
                                 R"("capture_fps":"F60"})"),
       "invalid type: string \"true\", expected a boolean"},
      {record_with("properties", R"({"enabled":true,"capture_fps":"F60"})"),
       "missing field `capture_resolution`"},
      {record_with("properties", R"([true,"R1080p"])"),
       "invalid length 2, expected struct RenderingWindowProperties with 3 elements"},
      {record_with("properties", "false"),
       "invalid type: boolean `false`, expected struct RenderingWindowProperties"},
      {R"("Display")",
       "invalid type: string \"Display\", expected struct RenderingWindow at line "
       "1 column 9"},
      {"null", "invalid type: null, expected struct RenderingWindow at line 1 column 4"},
      {record_with("", "") + " {}", "trailing characters at line 1 column "},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    const std::string error = read_error(c.text);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
    EXPECT_NE(error.find(" at line "), std::string::npos) << error;
  }
}

TEST(RenderingWindowJson, array_form_holds_every_value_in_declaration_order) {
  std::string eleven = "[";
  for (const auto& [key, value] : kValidRecord) eleven += value + ',';
  eleven.back() = ']';
  auto from_array = json::from_json<RenderingWindow>(eleven);
  ASSERT_TRUE(from_array) << from_array.error().text;
  EXPECT_EQ(from_array, json::from_json<RenderingWindow>(record_with("", "")));

  // `pipewire_node_id` may be null but not left out.
  std::string ten = eleven.substr(0, eleven.rfind(',')) + ']';
  EXPECT_EQ(read_error(ten),
            "invalid length 10, expected struct RenderingWindow with 11 elements "
            "at line 1 column " +
                std::to_string(ten.size()));
  std::string twelve = eleven.substr(0, eleven.size() - 1) + ",1]";
  EXPECT_EQ(read_error(twelve).substr(0, 19), "trailing characters");
  EXPECT_EQ(
      read_error("[]"),
      "invalid length 0, expected struct RenderingWindow with 11 elements at line 1 column 2");
}

TEST(RenderingWindowJson, decode_gives_nothing_for_any_fault) {
  const std::string valid = record_with("", "");
  EXPECT_TRUE(RenderingWindow::decode_from_json(valid));
  EXPECT_TRUE(RenderingWindow::decode_from_json(" \r\n" + valid + "\n\t "));
  for (const std::string& text :
       {std::string(), std::string("   "), valid + " x", valid + valid, valid.substr(1),
        valid.substr(0, valid.size() - 1), record_with("id", "-7"), std::string("[]")}) {
    EXPECT_EQ(RenderingWindow::decode_from_json(text), std::nullopt) << text;
  }
}

TEST(RenderingWindow, display_finder_copies_id_and_name) {
  const RenderingWindow w = web_app();
  const DisplayFinder finder = w.to_display_finder();
  EXPECT_EQ(finder, (DisplayFinder{4294967295u, "app \"ü\""}));
  EXPECT_LT((DisplayFinder{1, "b"}), (DisplayFinder{2, "a"}));
}

TEST(ResolutionAndFps, text_forms_are_exact_and_read_back) {
  using common_kox::data::fps_from_string;
  using common_kox::data::resolution_from_string;
  using common_kox::data::to_int;
  using common_kox::data::to_string_value;
  const std::pair<Resolution, std::string_view> resolutions[] = {
      {Resolution::R480p, "480p"},        {Resolution::R720p, "720p"},
      {Resolution::R1080p, "1080p"},      {Resolution::R1440p, "1440p"},
      {Resolution::R2160p, "2160p"},      {Resolution::R4320p, "4320p"},
      {Resolution::Captured, "Captured"},
  };
  for (const auto& [value, text] : resolutions) {
    EXPECT_EQ(to_string_value(value), text);
    EXPECT_EQ(resolution_from_string(text), value);
  }
  const std::tuple<Fps, std::string_view, std::uint32_t> rates[] = {
      {Fps::F30, "30", 30}, {Fps::F60, "60", 60},    {Fps::F75, "75", 75},
      {Fps::F90, "90", 90}, {Fps::F120, "120", 120},
  };
  for (const auto& [value, text, number] : rates) {
    EXPECT_EQ(to_string_value(value), text);
    EXPECT_EQ(fps_from_string(text), value);
    EXPECT_EQ(to_int(value), number);
  }
  for (std::string_view text : {"F60", "60.0", "60 ", " 60", "", "060"}) {
    EXPECT_EQ(fps_from_string(text), std::nullopt) << text;
  }
  for (std::string_view text : {"1080", "1080P", "captured", "R1080p", "1080p\n"}) {
    EXPECT_EQ(resolution_from_string(text), std::nullopt) << text;
  }
  // The JSON form is the variant name, never the text form.
  EXPECT_EQ(json::to_json(Resolution::R1440p), R"("R1440p")");
  EXPECT_EQ(json::to_json(Fps::F120), R"("F120")");
  EXPECT_EQ(*json::from_json<Fps>(R"({"F90":null})"), Fps::F90);
}

}  // namespace
