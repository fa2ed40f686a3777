#pragma once
// The service objects that the UI holds by handle. Those whose operations are not built yet are
// empty here, so that the bridge can already decode, lock and release their handles.

#include <string_view>

#include "native_core/api/services/virtual_display.h"
#include "native_core/bridge/handles.h"
#include "shared/common_kox/data/ar_display_setup.h"

namespace native_core::api::services {

/// The connected glasses and their hot-plug watch.
class GlassesService {};
/// Screen and window capture targets.
class ScapService {};
/// The UI link's pipe server.
class SocketService {};
/// The virtual Xbox 360 pad.
class VigemService {};
/// The saved display setups of the storage folder.
class RiRididDisplaySetupManager {};

}  // namespace native_core::api::services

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
inline constexpr std::string_view opaque_type_name<api::services::SocketService> =
    "SocketService";
template <>
inline constexpr std::string_view opaque_type_name<api::services::VigemService> = "VigemService";
template <>
inline constexpr std::string_view opaque_type_name<api::services::VirtualDisplay> =
    "VirtualDisplay";

}  // namespace native_core::bridge
