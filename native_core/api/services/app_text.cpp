#include "native_core/api/services/app_text.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace native_core::api::services::app_text {
namespace {

// One code point at `at` and its length; malformed bytes come one at a time.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
  const auto b = static_cast<unsigned char>(text[at]);
  auto cont = [&](std::size_t i) {
    return at + i < text.size() && (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
  };
  auto bits = [&](std::size_t i) { return static_cast<char32_t>(text[at + i] & 0x3F); };
  if (b < 0x80) return {b, 1};
  if ((b & 0xE0) == 0xC0 && cont(1)) return {(char32_t(b & 0x1F) << 6) | bits(1), 2};
  if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    return {(char32_t(b & 0x0F) << 12) | (bits(1) << 6) | bits(2), 3};
  }
  if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    return {(char32_t(b & 0x07) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3), 4};
  }
  return {0xFFFD, 1};
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

char32_t lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;   // Latin-1
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;  // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

char32_t upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

bool is_punctuation(char32_t c) {
  if (c < 0x80)
    return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  return (c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x206F) ||
         (c >= 0x3000 && c <= 0x303F) || c == 0xFFFD;
}

template <class F>
std::string map_chars(std::string_view text, F&& f) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = decode(text, at);
    if (auto mapped = f(c, at == 0)) encode(*mapped, out);
    at += length;
  }
  return out;
}

}  // namespace

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [c, length] = decode(text, start);
    if (!is_space(c)) break;
    start += length;
  }
  std::size_t end = start;
  for (std::size_t at = start; at < text.size();) {
    auto [c, length] = decode(text, at);
    at += length;
    if (!is_space(c)) end = at;
  }
  return text.substr(start, end - start);
}

std::string to_lower(std::string_view text) {
  return map_chars(text, [](char32_t c, bool) { return std::optional<char32_t>(lower(c)); });
}

std::string upper_first(std::string_view text) {
  return map_chars(
      text, [](char32_t c, bool first) { return std::optional<char32_t>(first ? upper(c) : c); });
}

std::string alphanumeric(std::string_view text) {
  return map_chars(text, [](char32_t c, bool) -> std::optional<char32_t> {
    if (is_space(c) || is_punctuation(c)) return std::nullopt;
    return c;
  });
}

std::string file_stem(std::string_view path) {
  return std::filesystem::path(std::string(path)).stem().string();
}

std::string extension(std::string_view path) {
  auto ext = std::filesystem::path(std::string(path)).extension().string();
  return ext.empty() ? ext : ext.substr(1);
}

}  // namespace native_core::api::services::app_text
