#pragma once
// The module loggers of the libraries and programs: each folder's log.h names its modules' log
// targets through this one template, so a target is spelled once and its logger is looked up
// once.

#include <cstddef>
#include <memory>
#include <string_view>

#include <spdlog/logger.h>

#include "shared/common_kox/logging/logging.h"

namespace common_kox::logging {

/// A module path ("persistent_store::format") usable as a template argument.
template <std::size_t N>
struct ModulePath {
  char text[N]{};
  consteval ModulePath(const char (&path)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = path[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

/// The logger whose log target is `Path`. It is never destroyed: a detached thread may still log
/// while the process exits.
template <ModulePath Path>
const std::shared_ptr<spdlog::logger>& module_logger() {
  static const auto* const made = new std::shared_ptr<spdlog::logger>(logger(Path.view()));
  return *made;
}

}  // namespace common_kox::logging
