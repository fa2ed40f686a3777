#pragma once
// Lines on standard output that are plain prints, not log records: the progress lines the UI
// reads from a pipe. Each is flushed at once so that the reader sees it as it happens.

#include <string_view>

namespace common_kox {

/// Writes `line` and a line end to standard output and flushes.
void print_line(std::string_view line);

}  // namespace common_kox
