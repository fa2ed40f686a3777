#include "shared/common_kox/logging/level_filter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace common_kox::logging {
namespace {

using Level = spdlog::level::level_enum;

std::optional<Level> level_named(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "trace") return Level::trace;
  if (lower == "debug") return Level::debug;
  if (lower == "info") return Level::info;
  if (lower == "warn" || lower == "warning") return Level::warn;
  if (lower == "error" || lower == "err") return Level::err;
  if (lower == "critical") return Level::critical;
  if (lower == "off") return Level::off;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

Level LevelFilter::level_for(std::string_view logger) const {
  Level level = fallback;
  std::size_t best = 0;
  for (const auto& [name, rule] : rules) {
    const bool matches = logger == name || (logger.size() > name.size() + 1 &&
                                            logger.substr(0, name.size()) == name &&
                                            logger.substr(name.size(), 2) == "::");
    if (matches && name.size() >= best) {
      best = name.size();
      level = rule;
    }
  }
  return level;
}

Level LevelFilter::lowest() const {
  Level low = fallback;
  for (const auto& rule : rules) low = std::min(low, rule.second);
  return low;
}

bool LevelFilter::passes(std::string_view logger, Level level) const {
  const Level wanted = level_for(logger);
  return wanted != Level::off && level >= wanted;
}

std::optional<LevelFilter> parse_level_filter(std::string_view text) {
  LevelFilter filter;
  filter.fallback = Level::err;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view entry = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (entry.empty()) continue;
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) {
      auto level = level_named(entry);
      if (!level) return std::nullopt;
      filter.fallback = *level;
      continue;
    }
    const std::string_view name = trim(entry.substr(0, eq));
    auto level = level_named(trim(entry.substr(eq + 1)));
    if (name.empty() || !level) return std::nullopt;
    filter.rules.emplace_back(std::string(name), *level);
  }
  return filter;
}

std::optional<LevelFilter> environment_filter() {
  const char* text = std::getenv(kFilterVariable);
  if (text == nullptr || text[0] == '\0') return std::nullopt;
  return parse_level_filter(text);
}

}  // namespace common_kox::logging
