#pragma once
// Lines on standard output that are plain prints, not log records: the progress lines the UI
// reads from a pipe. Each is flushed at once so that the reader sees it as it happens. Inline, so
// that the modules below common_kox (the persistent store) print through it too.

#include <cstdio>
#include <string_view>

namespace common_kox {

/// Writes `line` and a line end to standard output and flushes.
inline void print_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace common_kox
