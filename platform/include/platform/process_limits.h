#pragma once
// What a long-running server process sets up about itself at start: a write to a pipe whose
// reader is gone fails with an error instead of killing the process, and it may use as many
// descriptors as the system lets it.

#include <cstddef>

#include "platform/error.h"

namespace platform {

/// A write to a closed pipe or socket then fails with EPIPE instead of raising SIGPIPE.
Result<void> ignore_broken_pipe();

/// Raises the soft limit of open descriptors to the hard limit; the limit now in force.
Result<std::size_t> raise_descriptor_limit();

/// The soft limit of open descriptors now in force.
std::size_t descriptor_limit();

}  // namespace platform
