#include <fmt/format.h>

#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/persistent_store/persistent_store.h"

namespace common_kox::data {

persistent_store::Persistent<RiRididDisplaySetup> RiRididDisplaySetup::load_persistent() {
  auto folder = storage_manager::base_storage_directory();
  if (!folder) {
    persistent_store::fatal(fmt::format("cannot find the storage folder: {}", folder.error().message));
  }
  return persistent_store::init_persistent(*folder, kDisplaySetupsResourceName,
                                           RiRididDisplaySetup{});
}

}  // namespace common_kox::data
