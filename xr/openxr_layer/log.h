#pragma once
// The layer's logger; its name is the module path.

#include <memory>

#include <spdlog/logger.h>

namespace openxr_layer {

std::shared_ptr<spdlog::logger> log();

}  // namespace openxr_layer
