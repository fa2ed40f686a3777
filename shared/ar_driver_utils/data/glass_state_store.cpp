#include "shared/ar_driver_utils/data/glass_state_persistent.h"
#include "shared/persistent_store/persistent_store.h"

namespace ar_driver_utils::data {

persistent_store::Persistent<GlassStatePersistent> load_glass_state(
    std::string_view glasses_name, const std::filesystem::path& folder) {
  // Opened when the glasses connect, while the program runs: a file that cannot be opened must
  // not end it.
  auto state = persistent_store::init_persistent_or_defaults(
      folder, glass_state_resource_name(glasses_name),
      GlassStatePersistent::default_for(glasses_name));
  if (!glasses_name.empty() && state.get().name.empty()) {
    // A failed save is logged by the resource; the name stays fixed in memory for this run.
    (void)state.update([&](GlassStatePersistent& s) { s.name = std::string(glasses_name); });
  }
  return state;
}

}  // namespace ar_driver_utils::data
