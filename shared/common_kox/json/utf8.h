#pragma once
// UTF-8 checks and encoding shared by the readers and writers of texts.

#include <cstddef>
#include <string>
#include <string_view>

namespace common_kox::json {

/// Length of the valid UTF-8 sequence that starts at `s[i]`, or 0 when it is not valid
/// (overlong forms, surrogates and values past U+10FFFF are not valid).
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

/// True when all of `s` is valid UTF-8.
bool is_utf8(std::string_view s);

/// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

}  // namespace common_kox::json
