#pragma once
// The property every strict-codec harness checks: a text that reads as a value writes back to a
// text that reads again and writes the same text, so nothing accepted is lost or changed on save.

#include <string_view>

#include "fuzz/fuzz_input.h"
#include "shared/common_kox/json/json.h"

namespace fuzz {

template <class T>
void check_json_round_trip(std::string_view text) {
  namespace json = common_kox::json;
  auto value = json::from_json<T>(text);
  if (!value) return;
  auto first = json::to_json_checked(*value, json::Style::Compact);
  if (!first) return;
  auto again = json::from_json<T>(*first);
  if (!again) fail_property();
  auto second = json::to_json_checked(*again, json::Style::Compact);
  if (!second || *second != *first) fail_property();
}

}  // namespace fuzz
