#include "xr_stage/controller_ui/web_apps.h"

#include <fmt/format.h>

#include "xr_stage/data/app_settings.h"

namespace xr_stage::controller_ui {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view t) {
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  return t;
}

void strip_repeated(std::string_view& text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
}

}  // namespace

std::string normalize_web_app_url(std::string_view typed) {
  const std::string_view url = trim(typed);
  if (url.starts_with("http://") || url.starts_with("https://")) return std::string(url);
  return "https://" + std::string(url);
}

std::string derive_web_app_title(std::string_view url) {
  std::string_view rest = url;
  strip_repeated(rest, "https://");
  strip_repeated(rest, "http://");
  rest = rest.substr(0, rest.find('/'));
  strip_repeated(rest, "www.");
  rest = rest.substr(0, rest.find('.'));
  if (rest.empty()) return "Web App";
  return data::upper_case_first_character(rest);
}

std::string title_initial(std::string_view text) { return data::initial_character(text); }

std::string new_web_app_id(std::string_view title, std::int64_t unix_millis) {
  const std::string id = data::replace_non_alphanumeric(data::lower_case_name(title), "_");
  const std::int64_t tail = unix_millis < 0 ? 0 : unix_millis % 1'000'000;
  return fmt::format("{}_{}", id, tail);
}

}  // namespace xr_stage::controller_ui
