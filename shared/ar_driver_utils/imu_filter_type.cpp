#include "shared/ar_driver_utils/imu_filter_type.h"

#include <array>
#include <utility>

#include "shared/common_kox/json/json.h"

namespace ar_driver_utils {

tl::expected<std::string, common_kox::json::Error> ImuFilterType::to_json() const {
  return common_kox::json::to_json_checked(*this, common_kox::json::Style::Compact);
}

tl::expected<ImuFilterType, common_kox::json::Error> ImuFilterType::from_json(
    std::string_view text) {
  return common_kox::json::from_json<ImuFilterType>(text);
}

std::optional<ImuFilterType> imu_filter_from_option(std::string_view text) {
  if (auto parsed = common_kox::json::from_json<ImuFilterType>(text)) return std::move(*parsed);

  using namespace imu_filter;
  static const std::array<std::pair<std::string_view, ImuFilterType>, 4> kPresets = {{
      {"plain", Plain{}},
      {"madgwick", Madgwick{0.025}},
      {"mahony", Mahony{0.5, 0.0}},
      {"fusion-ahrs", FusionAhrs{0.5f, 0.0f, 10.0f, 20.0f}},
  }};
  for (const auto& [name, filter] : kPresets) {
    if (name == text) return filter;
  }
  return std::nullopt;
}

}  // namespace ar_driver_utils
