#pragma once
// The end of the program on a misuse of a persistent resource, or when its file can be neither
// read nor replaced.

#include <string_view>

namespace persistent_store {

/// Logs `message` as critical, prints it on standard error and aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace persistent_store
