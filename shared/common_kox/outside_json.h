#pragma once
// JSON that comes from outside (a server's answer, a web page's message, a file another program
// wrote), parsed within bounds: the general parser builds a node for every bracket, so a few
// megabytes of "[" would cost gigabytes before it could fail.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace common_kox {

/// Deeper than any answer, message or configuration the system reads.
inline constexpr std::size_t kMaxOutsideJsonDepth = 256;

/// True when no array or object in `text` lies deeper than `max_depth`; brackets inside strings
/// do not count. Linear, and allocates nothing.
bool nesting_within(std::string_view text, std::size_t max_depth);

/// `text` parsed; a discarded value when it is longer than `max_bytes`, nests deeper than
/// `kMaxOutsideJsonDepth` or is not JSON.
template <class Json = nlohmann::json>
Json parse_outside_json(std::string_view text, std::size_t max_bytes) {
  if (text.size() > max_bytes || !nesting_within(text, kMaxOutsideJsonDepth)) {
    return Json(Json::value_t::discarded);
  }
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace common_kox
