#include "native_core/api/services/ar_space_display_setup.h"

namespace native_core::api::services {

RiRididDisplaySetupManager RiRididDisplaySetupManager::load() {
  return RiRididDisplaySetupManager(RiRididDisplaySetup::load_persistent());
}

RiRididDisplaySetupManager::Setups RiRididDisplaySetupManager::get_all_setups() const {
  return store_.get().setups;
}

std::vector<RenderingWindow> RiRididDisplaySetupManager::get_rendering_windows(
    std::string_view name) const {
  return store_.get().rendering_windows(name);
}

platform::Result<void> RiRididDisplaySetupManager::remove_setup(std::string_view name) {
  auto saved =
      store_.reload_and_update([&](RiRididDisplaySetup& value) { value.remove_setup(name); });
  if (!saved) return platform::fail(platform::ErrorKind::Failed, saved.error().text);
  return {};
}

}  // namespace native_core::api::services
