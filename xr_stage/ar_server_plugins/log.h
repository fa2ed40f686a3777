#pragma once
// The loggers of the server-mode plugins, one per module: the log target is the module path.

#include "xr_stage/module_logger.h"

namespace xr_stage::ar_server_plugins {

inline const auto& server_glasses_manager_log() {
  return module_logger<"xr_stage::ar_server_plugins::server_glasses_manager">();
}
inline const auto& server_monado_log() {
  return module_logger<"xr_stage::ar_server_plugins::server_monado">();
}
inline const auto& server_mouse_handler_log() {
  return module_logger<"xr_stage::ar_server_plugins::server_mouse_handler">();
}
inline const auto& server_udp_handler_log() {
  return module_logger<"xr_stage::ar_server_plugins::server_udp_handler">();
}
inline const auto& server_websocket_handler_log() {
  return module_logger<"xr_stage::ar_server_plugins::server_websocket_handler">();
}

}  // namespace xr_stage::ar_server_plugins
