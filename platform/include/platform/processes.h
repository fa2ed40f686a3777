#pragma once
// Starting programs: always with an argument vector, never through a shell.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// A program that did not start fails with the system's text and its errno as the code.

/// Starts `argv[0]` (looked up in $PATH when it has no '/') with `argv`, in `working_dir` when
/// given, with standard input from /dev/null. Does not wait for it; its exit is collected in
/// the background. Returns its process id.
Result<std::uint32_t> spawn_detached(const std::vector<std::string>& argv,
                                     const std::optional<std::string>& working_dir = {});

}  // namespace platform
