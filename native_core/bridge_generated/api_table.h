#pragma once
// The bridged API of native_core: the 84 functions by id, each wired to its operation.

#include "native_core/bridge/dispatch.h"

namespace native_core::bridge_generated {

/// The table every export dispatches through.
const bridge::FunctionTable& api_table();

/// The text a function answers with (as a Panic reply) while its service is not built.
inline constexpr std::string_view kNotBuiltPrefix = "not implemented yet: ";

}  // namespace native_core::bridge_generated
