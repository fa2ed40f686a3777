#include "engine/input/key_code.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace engine::input {
namespace {

#define ORVELXR_KEY_NAME(name) #name,
constexpr std::array<std::string_view, key_code_count> kNames{"Unidentified",
                                                              ORVELXR_KEY_CODES(ORVELXR_KEY_NAME)};
#undef ORVELXR_KEY_NAME

// (name, code) sorted by name, for the lookup of a saved name.
constexpr auto sorted_names() {
  std::array<std::pair<std::string_view, std::uint8_t>, key_code_count> out{};
  for (std::size_t i = 0; i < key_code_count; ++i)
    out[i] = {kNames[i], static_cast<std::uint8_t>(i)};
  std::sort(out.begin(), out.end());
  return out;
}
constexpr auto kByName = sorted_names();

}  // namespace

const std::array<std::string_view, key_code_count>& key_code_names() { return kNames; }

std::string_view key_code_name(KeyCode::Code code) { return kNames[code]; }

std::optional<KeyCode::Code> key_code_from_name(std::string_view name) {
  auto it = std::lower_bound(kByName.begin(), kByName.end(), name,
                             [](const auto& entry, std::string_view n) { return entry.first < n; });
  if (it == kByName.end() || it->first != name) return std::nullopt;
  return static_cast<KeyCode::Code>(it->second);
}

}  // namespace engine::input
