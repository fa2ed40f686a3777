#include "shared/common_kox/outside_json.h"

#include <gtest/gtest.h>

#include <string>

namespace common_kox {
namespace {

TEST(OutsideJson, depth_and_size_bounds_refuse_before_parsing_and_strings_do_not_nest) {
  const std::string deep_ok = std::string(256, '[') + std::string(256, ']');
  const std::string too_deep = std::string(257, '[') + std::string(257, ']');
  struct Case {
    std::string text;
    std::size_t max_bytes;
    bool parsed;
  };
  const Case cases[] = {
      {R"({"a": [1, {"b": "x"}]})", 1024, true},
      {deep_ok, 1024, true},
      {too_deep, 1024, false},
      {R"({"a": "[[[[{{{{\"[[["})", 1024, true},  // brackets and an escaped quote in a text
      {R"(["a\\", [1]])", 1024, true},            // a backslash that ends its text
      {R"({"a": 1})", 7, false},                  // one byte past its bound
      {R"({"a": 1)", 1024, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!parse_outside_json(c.text, c.max_bytes).is_discarded(), c.parsed) << c.text;
  }
  EXPECT_TRUE(nesting_within(R"(["[[[", "\"[[["])", 1));
  EXPECT_FALSE(nesting_within(R"([{"a": [1]}])", 2));
}

TEST(OutsideJson, a_bracket_bomb_is_refused_at_once) {
  const std::string bomb(32u << 20, '[');  // the parser would build 32 million nested arrays
  EXPECT_TRUE(parse_outside_json<nlohmann::ordered_json>(bomb, 64u << 20).is_discarded());
}

}  // namespace
}  // namespace common_kox
