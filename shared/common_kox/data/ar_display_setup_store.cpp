#include <fmt/format.h>

#include "shared/common_kox/data/ar_display_setup.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/persistent_store/persistent_store.h"

namespace common_kox::data {

persistent_store::Persistent<RiRididDisplaySetup> RiRididDisplaySetup::load_persistent() {
  return persistent_store::init_persistent(storage_manager::base_storage_directory_or_stop(),
                                           kDisplaySetupsResourceName, RiRididDisplaySetup{});
}

}  // namespace common_kox::data
