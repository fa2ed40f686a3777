#include "shared/ar_driver_utils/glass_settings.h"

#include "shared/common_kox/json/codec.h"

namespace ar_driver_utils {

GlassSettingKind kind_of(const GlassSetting& setting) {
  // By name: the two enums order their 5th and 6th variants differently.
  const std::string_view name = common_kox::json::variant_name(setting);
  constexpr auto kKinds = json_names(GlassSettingKind{});
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == name) return static_cast<GlassSettingKind>(i);
  }
  // Not reached: each setting has a kind of the same name.
  return GlassSettingKind::Brightness;
}

}  // namespace ar_driver_utils
