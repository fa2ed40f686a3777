#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/common_kox/json/json.h"

namespace json = common_kox::json;

namespace sample {

enum class Colour { Red, Green, Blue };
constexpr std::array<std::string_view, 3> json_names(Colour) { return {"Red", "Green", "Blue"}; }

struct Inner {
  float ratio = 0.0f;
  std::optional<std::string> label;
  static auto json_schema() {
    return json::record("Inner", json::field("ratio", &Inner::ratio),
                        json::field("label", &Inner::label));
  }
  bool operator==(const Inner&) const = default;
};

struct Sample {
  std::uint32_t id = 0;
  std::string name;
  Colour colour = Colour::Red;
  Inner inner;
  std::vector<std::int32_t> values;
  double weight = 0.5;
  static auto json_schema() {
    return json::record(
        "Sample", json::field("id", &Sample::id), json::field("name", &Sample::name),
        json::field("colour", &Sample::colour), json::field("inner", &Sample::inner),
        json::field("values", &Sample::values), json::field("weight", &Sample::weight, 0.5));
  }
  bool operator==(const Sample&) const = default;
};

struct Ping {
  static auto json_variant() { return json::unit("Ping"); }
  bool operator==(const Ping&) const = default;
};
struct Say {
  std::string text;
  static auto json_variant() { return json::newtype("Say", &Say::text); }
  bool operator==(const Say&) const = default;
};
struct Move {
  float x = 0, y = 0;
  static auto json_variant() { return json::tuple_variant("Move", &Move::x, &Move::y); }
  bool operator==(const Move&) const = default;
};
struct Tune {
  double gain = 0;
  std::uint8_t level = 0;
  static auto json_variant() {
    return json::struct_variant("Tune", json::field("gain", &Tune::gain),
                                json::field("level", &Tune::level));
  }
  bool operator==(const Tune&) const = default;
};

struct Message : std::variant<Ping, Say, Move, Tune> {
  using variant::variant;
  static constexpr std::string_view json_name = "Message";
};

}  // namespace sample

using sample::Message;
using sample::Sample;

namespace {

template <class T>
std::string read_error(std::string_view text) {
  auto r = json::from_json<T>(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

Sample full_sample() {
  Sample s;
  s.id = 7;
  s.name = "a\"b\n";
  s.colour = sample::Colour::Blue;
  s.inner = {0.1f, std::nullopt};
  s.values = {1, -2};
  s.weight = 2.0;
  return s;
}

TEST(JsonFloats, shortest_form_that_reads_back_at_its_width) {
  struct Case {
    double value;
    bool as_f32;
    const char* text;
  };
  const Case cases[] = {
      {1.0, true, "1.0"},
      {0.1, true, "0.1"},
      {1e-7, true, "1e-7"},
      {123456789.0, true, "123456790.0"},
      {1e12, true, "1000000000000.0"},
      {1e13, true, "1e+13"},
      {std::numeric_limits<float>::max(), true, "3.4028235e+38"},
      {-0.0, true, "-0.0"},
      {0.025, false, "0.025"},
      {0.1, false, "0.1"},
      {1e16, false, "1e+16"},
      {1e15, false, "1000000000000000.0"},
      {1.5e300, false, "1.5e+300"},
      {0.001234, false, "0.001234"},
      {1e-5, false, "0.00001"},
      {1e-6, false, "1e-6"},
      {-12.5, false, "-12.5"},
  };
  for (const auto& c : cases) {
    const std::string text =
        c.as_f32 ? json::to_json(static_cast<float>(c.value)) : json::to_json(c.value);
    EXPECT_EQ(text, c.text) << c.value;
    if (c.as_f32) {
      EXPECT_EQ(*json::from_json<float>(text), static_cast<float>(c.value));
    } else {
      EXPECT_EQ(*json::from_json<double>(text), c.value);
    }
  }
}

TEST(JsonFloats, non_finite_is_written_as_null_and_does_not_read_back) {
  EXPECT_EQ(json::to_json(std::nanf("")), "null");
  EXPECT_EQ(json::to_json(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(read_error<float>("null"), "invalid type: null, expected f32 at line 1 column 4");
}

TEST(JsonFloats, checked_writing_refuses_non_finite) {
  sample::Inner inner{std::nanf(""), std::nullopt};
  const std::string refused =
      "a number that is not finite, a text that is not UTF-8 or an unnamed enum value cannot be "
      "written";
  EXPECT_EQ(json::to_json_checked(inner, json::Style::Compact).error().text, refused);
  inner.ratio = 2.0f;
  inner.label = "\xff";
  EXPECT_EQ(json::to_json_checked(inner, json::Style::Compact).error().text, refused);
  EXPECT_FALSE(json::to_json_checked(static_cast<sample::Colour>(7), json::Style::Compact));
  inner.label = std::nullopt;
  EXPECT_EQ(*json::to_json_checked(inner, json::Style::Compact), R"({"ratio":2.0,"label":null})");
}

TEST(JsonFloats, reading_accepts_any_number_within_the_width) {
  EXPECT_EQ(*json::from_json<float>("1"), 1.0f);
  EXPECT_EQ(*json::from_json<float>("-2e1"), -20.0f);
  EXPECT_EQ(*json::from_json<double>("18446744073709551616"), 18446744073709551616.0);
  EXPECT_EQ(read_error<float>("1e39"),
            "invalid value: floating point `1e+39`, expected f32 at line 1 column 4");
  EXPECT_EQ(read_error<double>("1e400"), "number out of range at line 1 column 5");
}

TEST(JsonIntegers, range_and_kind_are_checked) {
  EXPECT_EQ(*json::from_json<std::uint8_t>("255"), 255);
  EXPECT_EQ(read_error<std::uint8_t>("256"),
            "invalid value: integer `256`, expected u8 at line 1 column 3");
  EXPECT_EQ(read_error<std::uint8_t>("12.5"),
            "invalid type: floating point `12.5`, expected u8 at line 1 column 4");
  EXPECT_EQ(read_error<std::uint32_t>("-1"),
            "invalid value: integer `-1`, expected u32 at line 1 column 2");
  EXPECT_EQ(read_error<std::uint32_t>("4294967296"),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  EXPECT_EQ(*json::from_json<std::int32_t>("-2147483648"),
            std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(read_error<std::int32_t>("1.0"),
            "invalid type: floating point `1.0`, expected i32 at line 1 column 3");
}

TEST(JsonStrings, escapes_round_trip) {
  const std::string text = std::string("q\" b\\ \b\f\n\r\t \x01 \x1f \x7f é") + '\0';
  const std::string written = json::to_json(text);
  EXPECT_EQ(written, "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001 \\u001f \x7f é\\u0000\"");
  EXPECT_EQ(*json::from_json<std::string>(written), text);
  EXPECT_EQ(*json::from_json<std::string>(R"("\u00e9\ud83d\ude00\/")"), "é😀/");
}

TEST(JsonStrings, malformed_text_is_refused) {
  EXPECT_EQ(read_error<std::string>("\"a\nb\""),
            "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0");
  EXPECT_EQ(read_error<std::string>("\"\xff\""), "invalid unicode code point at line 1 column 2");
  EXPECT_EQ(read_error<std::string>(R"("\ude00")"),
            "lone leading surrogate in hex escape at line 1 column 7");
  EXPECT_EQ(read_error<std::string>("\"abc"), "EOF while parsing a string at line 1 column 4");
  EXPECT_EQ(read_error<std::string>("5"),
            "invalid type: integer `5`, expected a string at line 1 column 1");
  EXPECT_EQ(read_error<bool>("\"x\\\"\""),
            "invalid type: string \"x\\\"\", expected a boolean at line 1 column 5");
}

TEST(JsonStrings, debug_form_escapes_quotes_controls_and_delete) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"\x01", R"("\u{1}")"},
      {"\x1f", R"("\u{1f}")"},
      {"\x7f", R"("\u{7f}")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(json::debug_quoted(text), shown);
}

TEST(JsonRecords, compact_and_pretty_keep_declaration_order) {
  const Sample s = full_sample();
  EXPECT_EQ(json::to_json(s),
            R"({"id":7,"name":"a\"b\n","colour":"Blue","inner":{"ratio":0.1,"label":null},)"
            R"("values":[1,-2],"weight":2.0})");
  EXPECT_EQ(json::to_json(s, json::Style::Pretty),
            "{\n"
            "  \"id\": 7,\n"
            "  \"name\": \"a\\\"b\\n\",\n"
            "  \"colour\": \"Blue\",\n"
            "  \"inner\": {\n"
            "    \"ratio\": 0.1,\n"
            "    \"label\": null\n"
            "  },\n"
            "  \"values\": [\n"
            "    1,\n"
            "    -2\n"
            "  ],\n"
            "  \"weight\": 2.0\n"
            "}");
  Sample empty;
  EXPECT_NE(json::to_json(empty, json::Style::Pretty).find("\"values\": [],\n"), std::string::npos);
  EXPECT_EQ(json::to_json(std::map<std::string, int>{}, json::Style::Pretty), "{}");
}

TEST(JsonRecords, round_trip_in_both_styles) {
  const Sample s = full_sample();
  EXPECT_EQ(*json::from_json<Sample>(json::to_json(s)), s);
  EXPECT_EQ(*json::from_json<Sample>(json::to_json(s, json::Style::Pretty)), s);
}

TEST(JsonRecords, reading_rules) {
  // Keys in any order, unknown keys skipped with their values, optional and defaulted fields.
  auto s = json::from_json<Sample>(
      R"( {"values":[],"extra":{"deep":[1,{"x":null}]},"inner":{"ratio":1},"colour":{"Green":null},)"
      R"("name":"n","id":3} )");
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(s->id, 3u);
  EXPECT_EQ(s->colour, sample::Colour::Green);
  EXPECT_EQ(s->inner.ratio, 1.0f);
  EXPECT_EQ(s->inner.label, std::nullopt);
  EXPECT_EQ(s->weight, 0.5);

  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({})", "missing field `id` at line 1 column 2"},
      {R"({"values":[],"id":1})", "missing field `name` at line 1 column 20"},
      {R"({"id":1,"id":2})", "duplicate field `id` at line 1 column 13"},
      {R"({"id":1,"name":"","colour":"Red","inner":[0,null],"values":[]} x)",
       "trailing characters at line 1 column 64"},
      {R"({"id":1,})", "trailing comma at line 1 column 9"},
      {R"({"id" 1})", "expected `:` at line 1 column 7"},
      {R"({"id":1 "name":""})", "expected `,` or `}` at line 1 column 9"},
      {R"({id:1})", "key must be a string at line 1 column 2"},
      {R"("text")", "invalid type: string \"text\", expected struct Sample at line 1 column 6"},
      {R"({"inner":[]})",
       "invalid length 0, expected struct Inner with 2 elements at line 1 column 11"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\n  \"id\": tru\n}", "expected ident at line 3 column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Sample>(c.text), c.error) << c.text;
}

// Callers tell a text that is no JSON from JSON that is not the record, and both from a value
// that cannot be written, by the error's kind.
TEST(JsonRecords, a_failure_has_the_kind_of_what_went_wrong) {
  using Kind = json::Error::Kind;
  struct Case {
    const char* text;
    Kind kind;
  };
  const Case cases[] = {
      {R"({})", Kind::Content},
      {R"({"id":1,"id":2})", Kind::Content},
      {R"("text")", Kind::Content},
      {R"({"inner":[]})", Kind::Content},
      {R"({"id":1,})", Kind::Syntax},
      {R"({id:1})", Kind::Syntax},
      {"", Kind::Syntax},
      {"\"\xff\"", Kind::Syntax},
  };
  for (const auto& c : cases) {
    const auto read = json::from_json<Sample>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().kind, c.kind) << c.text << ": " << read.error().text;
  }
  const sample::Inner inner{std::nanf(""), std::nullopt};
  EXPECT_EQ(json::to_json_checked(inner, json::Style::Compact).error().kind, Kind::Unwritable);
}

TEST(JsonRecords, array_form_in_declaration_order) {
  auto s = json::from_json<Sample>(R"([1,"n","Red",[0.5,"l"],[4]])");
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(s->inner.label, "l");
  EXPECT_EQ(s->weight, 0.5);  // a trailing defaulted value may be left out
  EXPECT_EQ(json::from_json<Sample>(R"([1,"n","Red",[0.5,null],[4],3.0])")->weight, 3.0);
  EXPECT_EQ(read_error<Sample>(R"([1,"n","Red"])"),
            "invalid length 3, expected struct Sample with 6 elements at line 1 column 13");
  EXPECT_EQ(read_error<Sample>(R"([1,"n","Red",[0.5,null],[4],3.0,9])"),
            "trailing characters at line 1 column 33");
  // An optional value must still be present in the array form.
  EXPECT_EQ(read_error<sample::Inner>("[0.5]"),
            "invalid length 1, expected struct Inner with 2 elements at line 1 column 5");
}

TEST(JsonRecords, nesting_depth_is_bounded) {
  std::string ok = std::string(128, '[') + std::string(128, ']');
  std::string deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_EQ(json::from_json<Sample>(
                R"({"id":1,"name":"","colour":"Red","inner":[0,null],"values":[],"x":)" + ok + "}")
                .has_value(),
            false);  // 128 levels inside the record's own level exceed the limit
  std::string inside = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(json::from_json<Sample>(
      R"({"id":1,"name":"","colour":"Red","inner":[0,null],"values":[],"x":)" + inside + "}"));
  EXPECT_EQ(read_error<std::vector<std::vector<int>>>(deep),
            "invalid type: sequence, expected i32 at line 1 column 3");
  EXPECT_EQ(read_error<Sample>(R"({"x":)" + deep + "}"),
            "recursion limit exceeded at line 1 column 133");
}

TEST(JsonReading, a_nul_byte_is_a_character_not_the_end_of_the_text) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    const char* error;
  };
  const Case cases[] = {
      {"\"Ping\"\0garbage"sv, "trailing characters at line 1 column 7"},
      {"\"Ping\" \0"sv, "trailing characters at line 1 column 8"},
      {"{\"Say\":\"x\"}\n\0"sv, "trailing characters at line 2 column 1"},
      {"\0"sv, "expected value at line 1 column 1"},
      {"{\"Say\":\0}"sv, "expected value at line 1 column 8"},
      {"{\"Move\":[1,\0]}"sv, "expected value at line 1 column 12"},
      {"{\"Say\":\"x\"\0}"sv, "expected value at line 1 column 11"},
      {"{\0:1}"sv, "key must be a string at line 1 column 2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<Message>(c.text), c.error) << json::debug_quoted(c.text);
  }
}

TEST(JsonEnums, unit_variants_as_name_or_null_object) {
  EXPECT_EQ(*json::from_json<sample::Colour>(R"("Blue")"), sample::Colour::Blue);
  EXPECT_EQ(*json::from_json<sample::Colour>(R"({"Blue":null})"), sample::Colour::Blue);
  EXPECT_EQ(read_error<sample::Colour>(R"("blue")"),
            "unknown variant `blue`, expected one of `Red`, `Green`, `Blue` at line 1 column 6");
  EXPECT_EQ(read_error<sample::Colour>(R"({"Blue":{}})"),
            "invalid type: map, expected unit at line 1 column 9");
  EXPECT_EQ(read_error<sample::Colour>(R"({"Blue":null,"Red":null})"),
            "expected value at line 1 column 13");
  EXPECT_EQ(read_error<sample::Colour>("3"), "expected value at line 1 column 1");
}

TEST(JsonEnums, data_variants_write_their_shapes) {
  struct Case {
    Message message;
    const char* text;
  };
  const Case cases[] = {
      {sample::Ping{}, R"("Ping")"},
      {sample::Say{"hi\n"}, R"({"Say":"hi\n"})"},
      {sample::Move{1.0f, std::nanf("")}, R"({"Move":[1.0,null]})"},
      {sample::Tune{0.5, 3}, R"({"Tune":{"gain":0.5,"level":3}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_json(c.message), c.text);
  }
  EXPECT_EQ(json::to_json(Message{sample::Tune{0.5, 3}}, json::Style::Pretty),
            "{\n  \"Tune\": {\n    \"gain\": 0.5,\n    \"level\": 3\n  }\n}");
  for (const auto& c : {cases[0], cases[1], cases[3]}) {
    EXPECT_EQ(*json::from_json<Message>(c.text), c.message) << c.text;
  }
}

TEST(JsonEnums, data_variant_reading_rules) {
  EXPECT_EQ(*json::from_json<Message>(R"({"Ping":null})"), Message{sample::Ping{}});
  EXPECT_EQ(*json::from_json<Message>(R"({"Move":[1,2]})"), Message(sample::Move{1.0f, 2.0f}));
  EXPECT_EQ(*json::from_json<Message>(R"({"Tune":[0.5,3]})"), Message(sample::Tune{0.5, 3}));
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"("Say")", "invalid type: unit variant, expected newtype variant at line 1 column 5"},
      {R"("Move")", "invalid type: unit variant, expected tuple variant at line 1 column 6"},
      {R"("Tune")", "invalid type: unit variant, expected struct variant at line 1 column 6"},
      {R"({"Move":[1]})",
       "invalid length 1, expected tuple variant Message::Move with 2 elements at line 1 column "
       "11"},
      {R"({"Move":[1,2,3]})", "trailing characters at line 1 column 14"},
      {R"({"Move":5})",
       "invalid type: integer `5`, expected tuple variant Message::Move at line 1 column 9"},
      {R"({"Tune":{"gain":1}})", "missing field `level` at line 1 column 18"},
      {R"({"Tune":[1]})",
       "invalid length 1, expected struct variant Message::Tune with 2 elements at line 1 column "
       "11"},
      {R"({"Nope":1})",
       "unknown variant `Nope`, expected one of `Ping`, `Say`, `Move`, `Tune` at line 1 column 8"},
      {R"({"Ping":null,"Say":"x"})", "expected value at line 1 column 13"},
      {R"({})", "expected value at line 1 column 2"},
      {R"({"Say":null})", "invalid type: null, expected a string at line 1 column 11"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<Message>(c.text), c.error) << c.text;
}

TEST(JsonContainers, pairs_arrays_and_maps) {
  using Pair = std::pair<float, std::int32_t>;
  EXPECT_EQ(*json::from_json<Pair>("[8.5,2]"), Pair(8.5f, 2));
  EXPECT_EQ(read_error<Pair>("[8.5,2.0]"),
            "invalid type: floating point `2.0`, expected i32 at line 1 column 8");
  EXPECT_EQ(read_error<Pair>("[8.5]"),
            "invalid length 1, expected a tuple of size 2 at line 1 column 5");
  EXPECT_EQ(read_error<Pair>("[8.5,1,2]"), "trailing characters at line 1 column 8");
  using Seven = std::array<float, 7>;
  EXPECT_EQ(read_error<Seven>("[0,0,0,0,0,0]"),
            "invalid length 6, expected an array of length 7 at line 1 column 13");
  // A repeated map key keeps the later value.
  auto m = json::from_json<std::map<std::string, int>>(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(m);
  EXPECT_EQ((*m), (std::map<std::string, int>{{"a", 3}, {"b", 2}}));
  EXPECT_EQ(json::to_json(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)), "[0.0,0.0,0.0,1.0]");
  EXPECT_EQ(read_error<glm::vec3>("[1,2]"),
            "invalid length 2, expected a tuple of size 3 at line 1 column 5");
}

}  // namespace

#include "shared/common_kox/json/debug_text.h"

namespace {

TEST(JsonDebugText, records_and_enums_show_their_declared_shape) {
  EXPECT_EQ(json::debug_text(full_sample()),
            R"(Sample { id: 7, name: "a\"b\n", colour: Blue, inner: Inner { ratio: 0.1, )"
            R"(label: None }, values: [1, -2], weight: 2.0 })");
  EXPECT_EQ(json::debug_text(Message{sample::Ping{}}), "Ping");
  EXPECT_EQ(json::debug_text(Message{sample::Say{"x"}}), R"(Say("x"))");
  EXPECT_EQ(json::debug_text(Message{sample::Move{1.0f, std::nanf("")}}), "Move(1.0, NaN)");
  EXPECT_EQ(json::debug_text(Message{sample::Tune{0.5, 3}}), "Tune { gain: 0.5, level: 3 }");
  EXPECT_EQ(json::debug_text(std::optional<std::pair<int, std::string>>({1, "a"})),
            R"(Some((1, "a")))");
}

}  // namespace
