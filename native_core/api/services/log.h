#pragma once
// The loggers of the native services, one per module: the log target is the module path.

#include "shared/common_kox/logging/module_logger.h"

namespace native_core::api::services {

inline const auto& glasses_service_log() {
  return common_kox::logging::module_logger<"native_core::api::services::glasses_service">();
}
inline const auto& scap_service_log() {
  return common_kox::logging::module_logger<"native_core::api::services::scap_service">();
}
inline const auto& socket_service_log() {
  return common_kox::logging::module_logger<"native_core::api::services::socket_service">();
}
inline const auto& vigem_service_log() {
  return common_kox::logging::module_logger<"native_core::api::services::vigem_service">();
}
inline const auto& virtual_display_log() {
  return common_kox::logging::module_logger<"native_core::api::services::virtual_display">();
}

}  // namespace native_core::api::services
