#pragma once
// The texts of the web-app editor: the stored form of a typed address, the title an address
// suggests, the initial drawn for an entry and the id a new entry gets.

#include <cstdint>
#include <string>
#include <string_view>

namespace xr_stage::controller_ui {

/// Trimmed; "https://" put in front unless it starts with "http://" or "https://".
std::string normalize_web_app_url(std::string_view typed);
/// The host's first label, its first character in upper case; "Web App" when there is none.
std::string derive_web_app_title(std::string_view url);
/// The first letter or digit (else the first character, else "?"), in upper case.
std::string title_initial(std::string_view text);
/// The title in lower case, every other character than a letter or digit made "_", then "_" and
/// the milliseconds since 1970 modulo 1 000 000.
std::string new_web_app_id(std::string_view title, std::int64_t unix_millis);

}  // namespace xr_stage::controller_ui
