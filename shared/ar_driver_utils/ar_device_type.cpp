#include "shared/ar_driver_utils/ar_device_type.h"

#include <array>
#include <utility>

#include "shared/common_kox/json/json.h"

namespace ar_driver_utils {
namespace {

// Lower-cases the text as Unicode does for every character that can turn into one of the bare
// names: ASCII letters, and the Kelvin sign, whose lower case is "k". Other characters stay and
// so never match.
std::string lower_for_names(std::string_view text) {
  constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kKelvinSign.size()) == kKelvinSign) {
      out.push_back('k');
      i += kKelvinSign.size() - 1;
      continue;
    }
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out.push_back(c);
  }
  return out;
}

using NamedKind = std::pair<std::string_view, ArDeviceType>;

const std::array<NamedKind, 12>& named_kinds() {
  using namespace ar_device;
  static const std::array<NamedKind, 12> kNames = {{
      {"xreal", Xreal{}},
      {"xreal_one", XrealOne{}},
      {"rokid", Rokid{}},
      {"nreal", Nreal{}},
      {"rayneo", RayNeo{}},
      {"inair", InAir{}},
      {"viture", Viture{}},
      {"vitureble", VitureBle{}},
      {"viture_ble", VitureBle{}},
      {"viture_adapter", VitureBle{}},
      {"openxr", OpenXR{}},
      {"remote", Remote{"0.0.0.0:4242"}},
  }};
  return kNames;
}

}  // namespace

std::vector<std::string_view> ar_device_type_names() {
  std::vector<std::string_view> names;
  for (const auto& named : named_kinds()) names.push_back(named.first);
  return names;
}

std::optional<ArDeviceType> parse_ar_device_type(std::string_view text) {
  if (auto parsed = common_kox::json::from_json<ArDeviceType>(text)) return std::move(*parsed);

  const std::string lower = lower_for_names(text);
  for (const auto& [name, kind] : named_kinds()) {
    if (name == lower) return kind;
  }
  return std::nullopt;
}

}  // namespace ar_driver_utils
