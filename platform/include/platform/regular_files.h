#pragma once
// Reading a small file that outside programs or users may have put in place: only a regular file
// is read, never a FIFO, a device or a folder, and never more than a bound.

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/error.h"

namespace platform {

/// The whole file when it is a regular file (a link is followed) of at most `max_bytes`. It is
/// opened without blocking, so a FIFO never waits for a writer, and its type is checked on the
/// open file. A missing file fails with NotFound, a folder with EISDIR, anything else that is no
/// regular file (a FIFO, a device) with Refused "not a regular file", and a file that is or grows
/// larger than the bound with Refused "larger than N bytes".
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace platform
