#pragma once
// The loggers of the persistent store, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace persistent_store {

inline const auto& persistent_log() {
  return common_kox::logging::module_logger<"persistent_store::persistent">();
}
inline const auto& format_log() {
  return common_kox::logging::module_logger<"persistent_store::format">();
}
inline const auto& storage_log() {
  return common_kox::logging::module_logger<"persistent_store::storage">();
}

}  // namespace persistent_store
