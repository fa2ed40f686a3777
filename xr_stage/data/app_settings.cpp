#include "xr_stage/data/app_settings.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>

#include "shared/common_kox/json/utf8.h"

namespace xr_stage::data {
namespace {

// Decodes one UTF-8 sequence at `i`; false (and `i` unchanged) for an invalid one.
bool decode(std::string_view s, std::size_t& i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
  if (len == 0 || i + len > s.size()) return false;
  char32_t c = len == 1 ? b0 : b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  out = c;
  i += len;
  return true;
}

void encode(char32_t c, std::string& out) { common_kox::json::append_utf8(out, c); }

// The Unicode case tables of the C.UTF-8 locale, made once; null when the system lacks it.
locale_t unicode_ctype() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

bool is_cased(char32_t c, locale_t l) {
  return l && (iswupper_l(static_cast<wint_t>(c), l) || iswlower_l(static_cast<wint_t>(c), l));
}

// Characters the final-sigma rule looks through: combining marks, format characters, modifier
// letters and symbols, and the apostrophes and dots that may stand inside a word. The C library
// knows the combining marks; the rest is the short list of those that occur in names.
bool is_case_ignorable(char32_t c, locale_t l) {
  static const wctype_t combining = l ? wctype_l("combining", l) : wctype_t{};
  if (combining && iswctype_l(static_cast<wint_t>(c), combining, l)) return true;
  static constexpr char32_t kSingles[] = {
      U'\'',     U'.',      U':',      U'^',      U'`',      U'\u00A8', U'\u00AD', U'\u00AF',
      U'\u00B4', U'\u00B7', U'\u00B8', U'\u0374', U'\u0375', U'\u037A', U'\u0384', U'\u0385',
      U'\u0387', U'\u2018', U'\u2019', U'\u2024', U'\u2027', U'\uFEFF', U'\uFE13', U'\uFE52',
      U'\uFE55', U'\uFF07', U'\uFF0E', U'\uFF1A', U'\uFF3E', U'\uFF40', U'\uFFE3'};
  if (std::find(std::begin(kSingles), std::end(kSingles), c) != std::end(kSingles)) return true;
  return (c >= U'\u02B0' && c <= U'\u036F') || (c >= U'\u200B' && c <= U'\u200F') ||
         (c >= U'\u202A' && c <= U'\u202E') || (c >= U'\u2060' && c <= U'\u2064');
}

}  // namespace

std::vector<WebAppDefinition> default_web_apps() {
  return {
      {"youtube", "YouTube", "https://www.youtube.com", "\u25B6", {0.90f, 0.15f, 0.15f}},
      {"twitch", "Twitch", "https://www.twitch.tv", "\u25B2", {0.57f, 0.27f, 0.95f}},
      {"google", "Google", "https://www.google.com", "G", {0.26f, 0.52f, 0.96f}},
      {"maps", "Maps", "https://www.google.com/maps", "\U0001F4CD", {0.20f, 0.66f, 0.33f}},
      {"chatgpt", "ChatGPT", "https://chatgpt.com", "\u2726", {0.10f, 0.65f, 0.60f}},
      {"claude", "Claude", "https://claude.ai", "\u2733", {0.80f, 0.42f, 0.29f}},
      {"github", "GitHub", "https://github.com", "\u2318", {0.20f, 0.20f, 0.25f}},
      {"notion", "Notion", "https://www.notion.so", "N", {0.95f, 0.95f, 0.95f}},
      {"figma", "Figma", "https://www.figma.com", "\u2756", {0.95f, 0.30f, 0.12f}},
      {"x", "X", "https://x.com", "\U0001D54F", {0.15f, 0.15f, 0.15f}},
      {"discord", "Discord", "https://discord.com/app", "\U0001F3AE", {0.35f, 0.40f, 0.95f}},
      {"reddit", "Reddit", "https://www.reddit.com", "\u25CF", {1.00f, 0.35f, 0.00f}},
  };
}

void upsert_web_app(AppSettings& settings, WebAppDefinition app,
                    const std::optional<std::string>& edited_id) {
  auto& apps = settings.web_apps;
  if (edited_id) {
    auto it = std::find_if(apps.begin(), apps.end(),
                           [&](const WebAppDefinition& a) { return a.id == *edited_id; });
    if (it != apps.end()) {
      *it = std::move(app);
      return;
    }
  }
  apps.insert(apps.begin(), std::move(app));
}

void reset_web_apps(AppSettings& settings) { settings.web_apps = default_web_apps(); }

std::string lower_case_name(std::string_view name) {
  const locale_t l = unicode_ctype();
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  // Whether the last character that is not case-ignorable was a cased letter.
  bool after_cased = false;
  while (i < name.size()) {
    char32_t c = 0;
    if (!decode(name, i, c)) {
      const char byte = name[i++];
      out += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
      after_cased = false;
      continue;
    }
    if (c == U'\u0130') {
      // Capital I with dot above keeps its dot: "i" and a combining dot.
      out += "i\u0307";
    } else if (c == U'\u03A3') {
      // A capital sigma that ends a word becomes the final form.
      std::size_t next_at = i;
      char32_t next = 0;
      bool next_cased = false;
      while (next_at < name.size() && decode(name, next_at, next)) {
        if (is_case_ignorable(next, l)) continue;
        next_cased = is_cased(next, l);
        break;
      }
      encode(after_cased && !next_cased ? U'\u03C2' : U'\u03C3', out);
    } else if (l) {
      encode(static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), l)), out);
    } else {
      encode(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c, out);
    }
    if (!is_case_ignorable(c, l)) after_cased = is_cased(c, l);
  }
  return out;
}

bool is_app_visible(const AppSettings& settings, std::string_view app_name) {
  return !settings.hidden_apps.contains(lower_case_name(app_name));
}

void set_app_visible(AppSettings& settings, std::string_view app_name, bool visible) {
  auto name = lower_case_name(app_name);
  if (visible) {
    settings.hidden_apps.erase(name);
  } else {
    settings.hidden_apps.insert(std::move(name));
  }
}

void hide_all_apps(AppSettings& settings, std::span<const std::string> catalog) {
  for (const auto& app : catalog) settings.hidden_apps.insert(lower_case_name(app));
}

void show_all_apps(AppSettings& settings) { settings.hidden_apps.clear(); }

std::size_t visible_app_count(const AppSettings& settings, std::span<const std::string> catalog) {
  return static_cast<std::size_t>(
      std::count_if(catalog.begin(), catalog.end(),
                    [&](const std::string& app) { return is_app_visible(settings, app); }));
}

bool app_matches_search(std::string_view app_name, std::string_view search) {
  return lower_case_name(app_name).find(lower_case_name(search)) != std::string::npos;
}

namespace {

// One character in upper case; the characters whose capital is several characters get them.
void append_upper(char32_t c, locale_t l, std::string& out) {
  switch (c) {
    case U'\u00DF':
      out += "SS";
      return;
    case U'\u0149':
      out += "\u02BCN";
      return;
    case U'\u01F0':
      out += "J\u030C";
      return;
    case U'\uFB00':
      out += "FF";
      return;
    case U'\uFB01':
      out += "FI";
      return;
    case U'\uFB02':
      out += "FL";
      return;
    case U'\uFB03':
      out += "FFI";
      return;
    case U'\uFB04':
      out += "FFL";
      return;
    case U'\uFB05':
    case U'\uFB06':
      out += "ST";
      return;
    default:
      break;
  }
  if (l) {
    encode(static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), l)), out);
  } else {
    encode(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c, out);
  }
}

}  // namespace

std::string upper_case_first_character(std::string_view text) {
  std::size_t i = 0;
  char32_t c = 0;
  if (text.empty() || !decode(text, i, c)) return std::string(text);
  std::string out;
  append_upper(c, unicode_ctype(), out);
  out += text.substr(i);
  return out;
}

std::string replace_non_alphanumeric(std::string_view text, std::string_view with) {
  const locale_t l = unicode_ctype();
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    char32_t c = 0;
    if (!decode(text, i, c)) {
      ++i;
      out += with;
      continue;
    }
    const bool alnum = l ? iswalnum_l(static_cast<wint_t>(c), l) != 0
                         : (c < 128 && std::isalnum(static_cast<int>(c)));
    if (alnum) {
      out += text.substr(at, i - at);
    } else {
      out += with;
    }
  }
  return out;
}

std::string initial_character(std::string_view text) {
  const locale_t l = unicode_ctype();
  std::size_t i = 0;
  std::optional<char32_t> first;
  while (i < text.size()) {
    char32_t c = 0;
    if (!decode(text, i, c)) {
      ++i;
      continue;
    }
    if (!first) first = c;
    const bool alnum = l ? iswalnum_l(static_cast<wint_t>(c), l) != 0
                         : (c < 128 && std::isalnum(static_cast<int>(c)));
    if (alnum) {
      first = c;
      break;
    }
  }
  if (!first) return "?";
  std::string out;
  append_upper(*first, l, out);
  return out;
}

}  // namespace xr_stage::data
