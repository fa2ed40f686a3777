#include "shared/ar_driver_utils/glasses_config.h"

#include "shared/common_kox/json/json.h"

namespace ar_driver_utils {

tl::expected<std::string, common_kox::json::Error> GlassesConfig::to_json() const {
  return common_kox::json::to_json_checked(*this, common_kox::json::Style::Compact);
}

tl::expected<GlassesConfig, common_kox::json::Error> GlassesConfig::from_json(
    std::string_view text) {
  return common_kox::json::from_json<GlassesConfig>(text);
}

}  // namespace ar_driver_utils
