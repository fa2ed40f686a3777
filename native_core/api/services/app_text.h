#pragma once
// The text rules of the app mover: white space and letter case of window titles, program names
// and application names, in UTF-8.

#include <string>
#include <string_view>

namespace native_core::api::services::app_text {

/// Without Unicode white space at both ends.
std::string_view trim(std::string_view text);
/// Lower case: ASCII, Latin-1, Greek and Cyrillic letters; others unchanged.
std::string to_lower(std::string_view text);
/// The first character in upper case (same letters as `to_lower`), the rest unchanged.
std::string upper_first(std::string_view text);
/// Only the letters and digits, in order; every character beyond ASCII counts as a letter,
/// except white space and punctuation.
std::string alphanumeric(std::string_view text);
/// The file name without its folder and without its last extension ("code" for
/// "/usr/bin/code", "Visual Studio Code" for "Visual Studio Code.desktop").
std::string file_stem(std::string_view path);
/// The extension after the last dot of the file name, without the dot; empty when none.
std::string extension(std::string_view path);

}  // namespace native_core::api::services::app_text
