#pragma once
// The service objects that the UI holds by handle, and their names in failure texts.

#include <string_view>

#include "native_core/api/services/ar_space_display_setup.h"
#include "native_core/api/services/glasses_service.h"
#include "native_core/api/services/scap_service.h"
#include "native_core/api/services/socket_service.h"
#include "native_core/api/services/vigem_service.h"
#include "native_core/api/services/virtual_display.h"
#include "native_core/bridge/handles.h"
#include "shared/common_kox/data/ar_display_setup.h"

namespace native_core::bridge {

template <>
inline constexpr std::string_view opaque_type_name<common_kox::data::ArDisplaySetupState> =
    "ArDisplaySetupState";
template <>
inline constexpr std::string_view opaque_type_name<api::services::RiRididDisplaySetupManager> =
    "RiRididDisplaySetupManager";
template <>
inline constexpr std::string_view opaque_type_name<api::services::GlassesService> =
    "GlassesService";
template <>
inline constexpr std::string_view opaque_type_name<api::services::ScapService> = "ScapService";
template <>
inline constexpr std::string_view opaque_type_name<api::services::SocketService> = "SocketService";
template <>
inline constexpr std::string_view opaque_type_name<api::services::VigemService> = "VigemService";
template <>
inline constexpr std::string_view opaque_type_name<api::services::VirtualDisplay> =
    "VirtualDisplay";

}  // namespace native_core::bridge
