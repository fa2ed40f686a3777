#pragma once
// The renderer's progress lines on standard output: plain prints, not log records, flushed at
// once so that a reader on a pipe sees each line as it happens.

#include <cstdio>
#include <string_view>

namespace xr_stage::data {

inline void print_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace xr_stage::data
